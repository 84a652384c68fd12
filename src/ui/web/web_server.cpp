/*
 * Runs libwebsockets in a thread of its own and hands data between it and the program's thread
 * through State, under one mutex. What is published goes into a queue for each page, then the
 * service loop is woken and sends one message for each writable callback. What the writing page
 * sends is put together from its fragments, goes into the inbox and raises the eventfd until
 * take_messages empties both. A browser comes in by http_request, which turns the token into a
 * cookie, and then by the WebSocket upgrade, which asks for that cookie again.
 */
#include "ui/web/web_server.h"

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "ui/web/web_page_files.h"
#include "ui/web/web_secrets.h"
#include "ui/web/web_wire.h"

namespace kestrel {

namespace {

constexpr char kCookieName[] = "kestrel";
constexpr char kProtocolName[] = "kestrel";
constexpr size_t kMostCookies = 64;

// Script, style, images and connections may come only from the page's own origin, and inline
// script or style does not run, so whatever the page newly needs must be allowed here first.
constexpr char kSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The messages to all pages are one copy, shared.
using Message = std::shared_ptr<const std::string>;

Message shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// One connected WebSocket. out_bytes is the sum of the sizes in `out` and must change with it;
// `incoming` gathers the fragments of a message until the final one.
struct Page {
    bool read_only = false;
    std::deque<Message> out;
    size_t out_bytes = 0;
    std::string incoming;
    bool incoming_too_large = false;
};

}  // namespace

// The members above the mutex are set by the constructor before the thread starts, `stopping`
// apart, which is atomic. The mutex guards those from `secrets` to `inbox`, which both threads
// use.
struct WebServer::State {
    WebServerOptions options;
    bool tls = false;
    lws_context* context = nullptr;
    lws_vhost* vhost = nullptr;
    std::thread thread;
    std::atomic<bool> stopping{false};
    int wake = -1;

    mutable std::mutex mutex;
    WebSecrets secrets;
    ScreenPicture picture;
    std::string status;
    std::map<lws*, Page> pages;
    // Null, or the connection in `pages` whose messages reach the inbox.
    lws* writer = nullptr;
    std::vector<std::string> inbox;
    std::string write_buffer;  // the server thread's, with the room libwebsockets wants before

    // With the mutex held.
    void queue(Page& page, const Message& message) {
        page.out_bytes += message->size();
        page.out.push_back(message);
        if (page.out_bytes > WebServer::kBacklogBytes) {
            // Too far behind: what it missed is replaced by the screen as it stands.
            page.out.clear();
            page.out_bytes = 0;
            queue_screen(page);
        }
    }
    void queue_screen(Page& page) {
        page.out.push_back(shared(whole_screen_message(picture)));
        page.out.push_back(shared(status_message(status)));
        page.out_bytes += page.out[page.out.size() - 2]->size() + page.out.back()->size();
    }
    // Only fills the queues; nothing is sent until wake_pages or a writable callback follows.
    void broadcast(std::string text) {
        const Message message = shared(std::move(text));
        for (auto& [wsi, page] : pages)
            queue(page, message);
    }
    // lws_cancel_service is the call libwebsockets allows from another thread. It ends the wait in
    // lws_service and brings LWS_CALLBACK_EVENT_WAIT_CANCELLED, where the server's thread asks to
    // write.
    void wake_pages() {
        if (context) lws_cancel_service(context);
    }

    bool host_allowed(lws* wsi) const;
    bool origin_allowed(lws* wsi) const;
    bool cookie_allowed(lws* wsi);
    int http_request(lws* wsi, const char* uri);
    int callback(lws* wsi, lws_callback_reasons reason, void* in, size_t len);
};

namespace {

// Empty when the header is absent, longer than 8192 bytes or cannot be copied; the host, origin
// and cookie checks that read it then refuse.
std::string header(lws* wsi, lws_token_indexes token) {
    const int length = lws_hdr_total_length(wsi, token);
    if (length <= 0 || length > 8192) return {};
    // One byte more for the NUL that lws_hdr_copy writes; the resize below takes it off again.
    std::string value(static_cast<size_t>(length) + 1, '\0');
    const int got = lws_hdr_copy(wsi, value.data(), length + 1, token);
    if (got < 0) return {};
    value.resize(static_cast<size_t>(got));
    return value;
}

// The host part of a Host header: "127.0.0.1:8080" gives 127.0.0.1, "[::1]:80" gives ::1.
std::string host_name(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        // A bracket that is never closed gives an empty name, which is no loopback.
        return close == std::string_view::npos ? std::string()
                                               : std::string(host.substr(1, close - 1));
    }
    return std::string(host.substr(0, host.find(':')));
}

// Finds the State the constructor put in info.user.
int callback_of_server(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    lws_context* context = lws_get_context(wsi);
    auto* state = context ? static_cast<WebServer::State*>(lws_context_user(context)) : nullptr;
    if (!state) return lws_callback_http_dummy(wsi, reason, user, in, len);
    return state->callback(wsi, reason, in, len);
}

// libwebsockets gives plain HTTP to the first protocol, so this one entry serves both the requests
// and the WebSocket. It asks for no memory per session because `pages` holds that, keyed by
// connection. The empty entry ends the table.
const lws_protocols kProtocols[] = {
    {kProtocolName, callback_of_server, 0, 4096, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// An answer with a body, complete.
int answer(lws* wsi, unsigned status, const char* type, std::string_view body,
           const std::string& cookie = {}, const char* location = nullptr) {
    uint8_t buffer[LWS_PRE + 2048];
    uint8_t* start = buffer + LWS_PRE;
    uint8_t* p = start;
    uint8_t* end = buffer + sizeof buffer - 1;
    auto add = [&](const char* name, std::string_view value) {
        return lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                           reinterpret_cast<const unsigned char*>(value.data()),
                                           static_cast<int>(value.size()), &p, end) == 0;
    };
    if (lws_add_http_common_headers(wsi, status, type, body.size(), &p, end)) return 1;
    if (!add("content-security-policy:", kSecurityPolicy) ||
        !add("x-content-type-options:", "nosniff") || !add("referrer-policy:", "no-referrer") ||
        !add("cache-control:", "no-store") || !add("x-frame-options:", "DENY"))
        return 1;
    if (!cookie.empty() && !add("set-cookie:", cookie)) return 1;
    if (location && !add("location:", location)) return 1;
    if (lws_finalize_write_http_header(wsi, start, &p, end)) return 1;
    if (!body.empty()) {
        // lws_write may use the LWS_PRE bytes before the text it is given, so the body is copied
        // behind room of that size.
        std::string copy(LWS_PRE, '\0');
        copy.append(body);
        if (lws_write(wsi, reinterpret_cast<unsigned char*>(copy.data()) + LWS_PRE, body.size(),
                      LWS_WRITE_HTTP_FINAL) < 0)
            return 1;
    }
    return lws_http_transaction_completed(wsi) ? -1 : 0;
}

}  // namespace

bool WebServer::State::host_allowed(lws* wsi) const {
    if (!is_loopback_address(options.address)) return true;
    const std::string name = host_name(header(wsi, WSI_TOKEN_HOST));
    return name == "localhost" || is_loopback_address(name);
}

bool WebServer::State::origin_allowed(lws* wsi) const {
    const std::string origin = header(wsi, WSI_TOKEN_ORIGIN);
    const std::string host = header(wsi, WSI_TOKEN_HOST);
    if (origin.empty() || host.empty()) return false;
    return origin == std::string(tls ? "https://" : "http://") + host;
}

// Takes the mutex itself, so it must not be called with the mutex held: std::mutex does not lock
// twice in one thread.
bool WebServer::State::cookie_allowed(lws* wsi) {
    const std::string cookies = header(wsi, WSI_TOKEN_HTTP_COOKIE);
    std::lock_guard lock(mutex);
    return secrets.cookie_known(cookie_value(cookies, kCookieName));
}

// The Host is checked before anything is served. The script and the style are fixed built-in text
// and go out without a cookie; the page itself needs one.
int WebServer::State::http_request(lws* wsi, const char* uri) {
    const std::string_view path = uri ? uri : "";
    if (!host_allowed(wsi)) return answer(wsi, 403, "text/plain", "kestrel: not this host\n");
    if (path == "/page.js") return answer(wsi, 200, "text/javascript", kPageScript);
    if (path == "/page.css") return answer(wsi, 200, "text/css", kPageStyle);
    if (path != "/") return answer(wsi, 404, "text/plain", "kestrel: no such page\n");
    // The token, once shown, becomes a cookie; the address loses it.
    char fragment[256];
    // libwebsockets hands out the query argument by argument, numbered from 0, and a result of 0
    // or less ends the loop. The token's argument takes 66 characters, "t=" and 64 hex digits.
    for (int i = 0;
         lws_hdr_copy_fragment(wsi, fragment, sizeof fragment, WSI_TOKEN_HTTP_URI_ARGS, i) > 0;
         ++i) {
        const std::string_view token = query_value(fragment, "t");
        bool known = false;
        std::string cookie;
        {
            std::lock_guard lock(mutex);
            // The token is not used up: a second browser that shows it gets a cookie of its own.
            known = secrets.token_is(token);
            if (known) cookie = secrets.make_cookie(kMostCookies);
        }
        // A wrong token is not refused by itself; the cookie below decides, so a browser let in
        // before still gets the page from an old address.
        if (!known) continue;
        // With no age given, the cookie lasts as long as the browser's session. Secure is added
        // only under TLS, as a browser would not send such a cookie back over plain HTTP.
        std::string set_cookie = std::string(kCookieName) + "=" + cookie +
                                 "; Path=/; HttpOnly; SameSite=Strict" + (tls ? "; Secure" : "");
        return answer(wsi, 303, "text/plain", "", set_cookie, "/");
    }
    if (!cookie_allowed(wsi))
        return answer(wsi, 403, "text/plain",
                      "kestrel: open the address that kestrel printed when it started\n");
    return answer(wsi, 200, "text/html", kPageHtml);
}

int WebServer::State::callback(lws* wsi, lws_callback_reasons reason, void* in, size_t len) {
    switch (reason) {
        case LWS_CALLBACK_HTTP:
            return http_request(wsi, static_cast<const char*>(in));
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
            // The upgrade to the WebSocket: only from the page's own origin with its cookie.
            return host_allowed(wsi) && origin_allowed(wsi) && cookie_allowed(wsi) ? 0 : 1;
        case LWS_CALLBACK_ESTABLISHED: {
            std::lock_guard lock(mutex);
            Page& page = pages[wsi];
            // Settled once, at connection: a page that came read-only stays so even when the
            // writer leaves.
            page.read_only = writer != nullptr;
            if (!writer) writer = wsi;
            // The hello goes in front of the screen, and straight into the queue rather than
            // through queue(), whose limit could clear it.
            page.out.push_back(shared(hello_message(options.palette, page.read_only)));
            page.out_bytes += page.out.back()->size();
            queue_screen(page);
            lws_callback_on_writable(wsi);
            return 0;
        }
        case LWS_CALLBACK_CLOSED: {
            std::lock_guard lock(mutex);
            pages.erase(wsi);
            // No other page is promoted; the place stays free for the next one to connect.
            if (writer == wsi) writer = nullptr;
            return 0;
        }
        case LWS_CALLBACK_RECEIVE: {
            std::lock_guard lock(mutex);
            auto found = pages.find(wsi);
            if (found == pages.end()) return 0;
            Page& page = found->second;
            // A message may come in several calls. With 65000 bytes held, 600 more would pass the
            // 65536 allowed, so they are not kept and the whole message is dropped at its final
            // fragment.
            if (page.incoming.size() + len > WebServer::kLargestMessage)
                page.incoming_too_large = true;
            else
                page.incoming.append(static_cast<const char*>(in), len);
            if (!lws_is_final_fragment(wsi)) return 0;
            std::string message = std::move(page.incoming);
            // A moved-from string has no promised content, so it is cleared before the next
            // message begins.
            page.incoming.clear();
            const bool dropped = page.incoming_too_large || lws_frame_is_binary(wsi);
            page.incoming_too_large = false;
            if (dropped) return 0;
            if (page.read_only) {
                // Nothing from a read-only page reaches the inbox; a key is answered with Refused.
                if (!message.empty() && message[0] == 'K') {
                    queue(page, shared(one_byte_message(WireType::Refused)));
                    lws_callback_on_writable(wsi);
                }
                return 0;
            }
            if (inbox.size() >= WebServer::kMostWaitingMessages) return 0;
            inbox.push_back(std::move(message));
            // Adds one to the eventfd's counter, and a counter above zero makes wake_fd()
            // readable. The message is already in the inbox, so whoever is woken finds it.
            const uint64_t one = 1;
            if (write(wake, &one, sizeof one) < 0) {
                // Already readable: a count that would overflow.
            }
            return 0;
        }
        case LWS_CALLBACK_SERVER_WRITEABLE: {
            Message message;
            bool more = false;
            {
                std::lock_guard lock(mutex);
                auto found = pages.find(wsi);
                if (found == pages.end() || found->second.out.empty()) return 0;
                Page& page = found->second;
                // Taken out under the mutex but written after its release, so that a send does not
                // hold up the program's thread. The shared pointer keeps the text alive once it
                // has left the queue.
                message = std::move(page.out.front());
                page.out.pop_front();
                page.out_bytes -= message->size();
                more = !page.out.empty();
            }
            // The message is shared with other pages and const, so it is copied behind the LWS_PRE
            // bytes that lws_write may overwrite.
            write_buffer.assign(LWS_PRE, '\0');
            write_buffer += *message;
            const int written =
                lws_write(wsi, reinterpret_cast<unsigned char*>(write_buffer.data()) + LWS_PRE,
                          message->size(), LWS_WRITE_BINARY);
            // A failed or short write closes the connection.
            if (written < static_cast<int>(message->size())) return -1;
            // libwebsockets expects one write for each writable callback, so the rest of the queue
            // waits for the next one.
            if (more) lws_callback_on_writable(wsi);
            return 0;
        }
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
            std::lock_guard lock(mutex);
            // Runs in the server's thread, the one that may call lws_callback_on_writable, and so
            // picks up what the publish functions queued from the program's thread.
            for (auto& [page_wsi, page] : pages)
                if (!page.out.empty()) lws_callback_on_writable(page_wsi);
            return 0;
        }
        default:
            return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
    }
}

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8080" gives ::1
// and 8080. Whether the address is one is left to cannot_listen. Both results are set at the very
// end, so a throw leaves them as they were.
void parse_listen_address(const std::string& text, std::string& address, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        throw std::invalid_argument("expected ADDR:PORT, not '" + text + "'");
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            throw std::invalid_argument("expected [ADDR]:PORT, not '" + text + "'");
        host = host.substr(1, host.size() - 2);
    }
    const std::string digits = text.substr(colon + 1);
    int value = 0;
    for (char c : digits) {
        // Testing the value before each further digit keeps it from overflowing: it never passes
        // 655359. "999999" stops at its sixth digit, while "99999" runs through and is caught
        // after the loop.
        if (c < '0' || c > '9' || value > 65535)
            throw std::invalid_argument("the port of '" + text + "' is no number from 0 to 65535");
        value = value * 10 + (c - '0');
    }
    if (value > 65535)
        throw std::invalid_argument("the port of '" + text + "' is no number from 0 to 65535");
    address = host;
    port = value;
}

namespace {

// Whether ADDR:PORT can be listened on (an address of this machine, a port free), with the
// reason when not; libwebsockets would go on without its listening socket.
std::string cannot_listen(const std::string& address, int port) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    // Both views lie over the same storage, and the family set through either is what socket()
    // reads as ss_family.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v6;
    } else {
        return "'" + address + "' is no IPv4 or IPv6 address";
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::strerror(errno);
    const int on = 1;
    // Lets a restarted program bind while connections of the last run still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&storage), size) == 0;
    // Kept before close(), which may change errno.
    const int error = errno;
    close(fd);
    return bound ? std::string() : std::strerror(error);
}

// Whether the certificate and key are a pair of PEM files, with the reason when not (read
// before libwebsockets reads them, which cannot say which and keeps what it had made).
std::string not_a_pair(const std::string& cert, const std::string& key) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) return "no TLS";
    std::string why;
    // The order matters: the last test compares the key with the certificate already loaded into
    // the context.
    if (SSL_CTX_use_certificate_chain_file(context, cert.c_str()) != 1)
        why = cert + " is no PEM certificate";
    else if (SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1)
        why = key + " is no PEM private key";
    else if (SSL_CTX_check_private_key(context) != 1)
        why = key + " is not the key of " + cert;
    SSL_CTX_free(context);
    return why;
}

}  // namespace

bool is_loopback_address(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// The files, the key pair and the address are checked before the eventfd and the context are made,
// because the destructor does not run when a constructor throws.
WebServer::WebServer(const WebServerOptions& options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = options;
    s.tls = !options.tls_cert.empty();
    if (s.tls != !options.tls_key.empty())
        throw std::runtime_error("TLS takes both --tls-cert and --tls-key");
    for (const std::string* file : {&options.tls_cert, &options.tls_key})
        if (s.tls && access(file->c_str(), R_OK) != 0)
            throw std::runtime_error("cannot read " + *file + ": " + std::strerror(errno));
    if (s.tls) {
        if (const std::string why = not_a_pair(options.tls_cert, options.tls_key); !why.empty())
            throw std::runtime_error("TLS: " + why);
    }
    if (const std::string why = cannot_listen(options.address, options.port); !why.empty())
        throw std::runtime_error("cannot listen on " + options.address + ":" +
                                 std::to_string(options.port) + ": " + why);
    s.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.wake < 0) throw std::runtime_error("no eventfd for the web server");
    // In clear the token goes only into url_; State keeps its hash.
    const std::string token = s.secrets.make_token();

    lws_set_log_level(0, nullptr);  // nothing of a request is written anywhere
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = options.port;
    info.iface = options.address.c_str();
    info.protocols = kProtocols;
    info.user = &s;
    // -1 leaves the process's group and user as they are.
    info.gid = static_cast<gid_t>(-1);
    info.uid = static_cast<uid_t>(-1);
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    if (options.address.find(':') == std::string::npos)
        info.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
    if (s.tls) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        info.ssl_cert_filepath = options.tls_cert.c_str();
        info.ssl_private_key_filepath = options.tls_key.c_str();
    }
    s.context = lws_create_context(&info);
    if (!s.context) {
        // Closed by hand, as the destructor will not run.
        close(s.wake);
        throw std::runtime_error("cannot listen on " + options.address + ":" +
                                 std::to_string(options.port));
    }
    // "default" is the name libwebsockets gives the host it makes from `info`. Its port is asked
    // for because options.port may be 0, and the address must show the one really chosen.
    s.vhost = lws_get_vhost_by_name(s.context, "default");
    const int bound = s.vhost ? lws_get_vhost_listen_port(s.vhost) : -1;
    const bool v6 = options.address.find(':') != std::string::npos;
    url_ = std::string(s.tls ? "https://" : "http://") + (v6 ? "[" : "") + options.address +
           (v6 ? "]" : "") + ":" + std::to_string(bound) + "/?t=" + token;

    // The server's thread takes no signal: they are the program's.
    sigset_t all, before;
    sigfillset(&all);
    // A new thread inherits the mask of the one that starts it, so all signals are blocked just
    // before and the old mask is put back after.
    pthread_sigmask(SIG_SETMASK, &all, &before);
    s.thread = std::thread([&s] {
        while (!s.stopping.load())
            lws_service(s.context, 0);
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WebServer::~WebServer() {
    State& s = *state_;
    // Set before the wait is cancelled, or the thread could see it still false and wait again. The
    // context is destroyed only after the join, since the thread uses it, and the eventfd goes
    // last because callbacks write to it.
    s.stopping = true;
    lws_cancel_service(s.context);
    if (s.thread.joinable()) s.thread.join();
    lws_context_destroy(s.context);
    close(s.wake);
}

int WebServer::port() const {
    return state_->vhost ? lws_get_vhost_listen_port(state_->vhost) : -1;
}

int WebServer::wake_fd() const {
    return state_->wake;
}

void WebServer::publish_picture(const ScreenPicture& picture, std::string rows_message) {
    {
        std::lock_guard lock(state_->mutex);
        // Stored even when no line changed, and before the broadcast: pages that connect later or
        // have fallen behind get their whole screen from it.
        state_->picture = picture;
        if (!rows_message.empty()) state_->broadcast(std::move(rows_message));
    }
    // Called after the mutex is released, as the woken thread takes it at once.
    state_->wake_pages();
}

void WebServer::publish_status(const std::string& text) {
    {
        std::lock_guard lock(state_->mutex);
        state_->status = text;
        state_->broadcast(status_message(text));
    }
    state_->wake_pages();
}

void WebServer::publish_bell() {
    {
        std::lock_guard lock(state_->mutex);
        state_->broadcast(one_byte_message(WireType::Bell));
    }
    state_->wake_pages();
}

std::vector<std::string> WebServer::take_messages() {
    uint64_t count;
    // Reading sets the counter back to zero and comes before the swap. The other way round, a
    // message arriving in between would lose its wake-up and lie unseen; this way the worst is a
    // wake-up that finds nothing. The descriptor does not block.
    if (read(state_->wake, &count, sizeof count) < 0) {
        // Nothing waited.
    }
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    out.swap(state_->inbox);
    return out;
}

size_t WebServer::pages() const {
    std::lock_guard lock(state_->mutex);
    return state_->pages.size();
}

}  // namespace kestrel
