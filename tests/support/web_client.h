#pragma once
// A small client of kestrel's web server for the tests, over plain sockets: HTTP requests with
// the headers the test chooses, and a WebSocket whose handshake the test makes (its cookie,
// Origin and Host), so that refusals can be asked for that no browser would make.

#include <optional>
#include <string>
#include <vector>

namespace kestrel::testing {

struct HttpAnswer {
    int status = 0;
    std::string head;  // the status line and headers, as sent
    std::string body;
    // A header's value (name in lower case), empty when none.
    std::string header(const std::string& name) const;
};

// GET `target` from 127.0.0.1:`port` with `headers` ("Name: value") besides Host.
HttpAnswer http_get(int port, const std::string& target,
                    const std::vector<std::string>& headers = {});
// The port and token of an address kestrel printed ("http://127.0.0.1:PORT/?t=TOKEN").
int url_port(const std::string& url);
std::string url_token(const std::string& url);
// The cookie ("kestrel=...") that the token buys, empty when refused.
std::string cookie_for(const std::string& url);

class WebClient {
  public:
    // Asks 127.0.0.1:`port` for the WebSocket with `cookie` (a Cookie header's value, empty for
    // none), `origin` (empty for none) and `host` (empty: 127.0.0.1:PORT).
    WebClient(int port, const std::string& cookie, const std::string& origin,
              const std::string& host = {});
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // The HTTP status of the handshake's answer: 101 when taken.
    int status() const { return status_; }
    bool send_text(const std::string& text);
    // The next whole message, within `timeout_ms`; none when closed or none came.
    std::optional<std::string> next(int timeout_ms);
    void close_now();

  private:
    bool fill(size_t want, int timeout_ms);
    int fd_ = -1;
    int status_ = 0;
    std::string buffer_;
};

// The origin of the page at 127.0.0.1:`port`.
std::string page_origin(int port);

}  // namespace kestrel::testing
