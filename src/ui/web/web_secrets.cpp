/*
 * Makes the random secrets, keeps their hashes and looks values up in the two kinds of list a
 * request carries. WebSecrets takes a value in clear, hashes it and compares hashes. Nothing here
 * locks: the web server holds its mutex when it checks a token or cookie from a request.
 */
#include "ui/web/web_secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace kestrel {

namespace {

bool same_hash(const SecretHash& a, const SecretHash& b) {
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The value of `name` in a list of name=value pairs split by `separator`.
std::string_view pair_value(std::string_view list, std::string_view name, char separator) {
    while (!list.empty()) {
        const size_t end = list.find(separator);
        const std::string_view pair = trimmed(list.substr(0, end));
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return pair.substr(equals + 1);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace

std::string random_secret() {
    uint8_t bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on from
        // `got` until all 32 are there.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("no random bytes for the page's token");
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

SecretHash secret_hash(std::string_view secret) {
    SecretHash hash{};
    unsigned int size = 0;
    EVP_Digest(secret.data(), secret.size(), hash.data(), &size, EVP_sha256(), nullptr);
    return hash;
}

std::string WebSecrets::make_token() {
    std::string token = random_secret();
    token_ = secret_hash(token);
    token_made_ = true;
    return token;
}

bool WebSecrets::token_is(std::string_view token) const {
    // Until make_token has run, no token matches.
    return token_made_ && !token.empty() && same_hash(secret_hash(token), token_);
}

std::string WebSecrets::make_cookie(size_t most) {
    std::string value = random_secret();
    cookies_.push_back(secret_hash(value));
    // New cookies go to the end, so the first is the oldest; its browser must show the token
    // again.
    if (cookies_.size() > most) cookies_.erase(cookies_.begin());
    return value;
}

bool WebSecrets::cookie_known(std::string_view value) const {
    if (value.empty()) return false;
    const SecretHash hash = secret_hash(value);
    bool known = false;
    // Goes through all cookies without stopping at a match, so that the time taken does not tell
    // which one it was.
    for (const SecretHash& c : cookies_)
        known |= same_hash(c, hash);
    return known;
}

std::string_view cookie_value(std::string_view header, std::string_view name) {
    return pair_value(header, name, ';');
}

std::string_view query_value(std::string_view query, std::string_view name) {
    return pair_value(query, name, '&');
}

}  // namespace kestrel
