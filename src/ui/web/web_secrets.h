#pragma once
// The secrets that let a page in: the token of the printed address, which a browser exchanges
// for a cookie, and the cookies given out. Both are 32 random bytes (getrandom) in hex; kestrel
// keeps each only as its SHA-256, so that neither can be read back out of its memory or a log,
// and compares them in constant time.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

using SecretHash = std::array<uint8_t, 32>;

// 32 random bytes in hex (64 characters); throws std::runtime_error when the system has none.
std::string random_secret();
SecretHash secret_hash(std::string_view secret);

class WebSecrets {
  public:
    // Makes the token of the address; returns it, the one time it is seen.
    std::string make_token();
    bool token_is(std::string_view token) const;
    // A new cookie for a browser that showed the token; returns its value. Of more than `most`
    // cookies the oldest is forgotten.
    std::string make_cookie(size_t most = 64);
    bool cookie_known(std::string_view value) const;

  private:
    SecretHash token_{};
    bool token_made_ = false;
    std::vector<SecretHash> cookies_;
};

// The value of the cookie `name` in a Cookie header, empty when it has none.
std::string_view cookie_value(std::string_view header, std::string_view name);
// The value of the query argument `name` in a URI's query part ("a=1&t=..."), empty when none.
std::string_view query_value(std::string_view query, std::string_view name);

}  // namespace kestrel
