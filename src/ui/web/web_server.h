#pragma once
// The HTTP and WebSocket server of --ui web (libwebsockets), serving the page and the screen to
// any number of pages, in a thread of its own: the program's thread publishes what the screen
// shows and takes what the writing page typed, through a queue each way, and is woken through
// a descriptor of the poll environment (wake_fd()).
//
// Who may come in: the address printed carries a random token; a request with it gets a
// cookie (HttpOnly, SameSite=Strict) and a redirect to the address without it, and only a
// request with a cookie given out gets the page. The WebSocket is taken only with such a
// cookie and an Origin that is the page's own (scheme and Host). Listening on the loopback
// only, the Host must name the loopback too, so that a page of another site cannot reach
// kestrel through a name that leads to 127.0.0.1. Nothing of a request reaches a file or a
// command: the server's answers are the page's built-in files and the screen.
//
// The first page to connect writes; the others are read-only and told so, and their keys are
// refused. When the writing page goes, the next page to connect writes (a reload does). Each
// page gets the whole screen when it connects; one that falls behind by more than
// kBacklogBytes gets the whole screen again in place of what it missed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/picture/screen_colour.h"
#include "ui/picture/screen_picture.h"

namespace kestrel {

struct WebServerOptions {
    std::string address = "127.0.0.1";
    int port = 0;          // 0: a free one
    std::string tls_cert;  // both or neither: TLS
    std::string tls_key;
    FramePalette palette = frame_palette(ScreenColour::White);
};

// "ADDR:PORT" (ADDR an IPv4 address, [ADDR] an IPv6 one); throws std::invalid_argument.
void parse_listen_address(const std::string& text, std::string& address, int& port);
bool is_loopback_address(const std::string& address);

class WebServer {
  public:
    static constexpr size_t kBacklogBytes = 1u << 20;
    static constexpr size_t kLargestMessage = 1u << 16;  // from a page: a paste, say
    // Messages of the writing page kept while the program takes none; more are dropped, as
    // keys typed into a full keyboard buffer are.
    static constexpr size_t kMostWaitingMessages = 4096;

    // Listens and starts serving; throws std::runtime_error when it cannot.
    explicit WebServer(const WebServerOptions& options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // The address to open, with the token (shown once, to the person who started kestrel).
    const std::string& url() const { return url_; }
    int port() const;
    // Readable while messages of the writing page wait.
    int wake_fd() const;

    // The picture now shown, with the message of the lines that changed since the last.
    void publish_picture(const ScreenPicture& picture, std::string rows_message);
    void publish_status(const std::string& text);
    void publish_bell();
    // The messages of the writing page since the last call, in order.
    std::vector<std::string> take_messages();
    // Pages connected now.
    size_t pages() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
    std::string url_;
};

}  // namespace kestrel
