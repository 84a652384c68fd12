/*
 * Speaks just enough HTTP and WebSocket over blocking loopback sockets, with poll() before each
 * read to bound the wait. A request is written whole, then read_head() splits the answer at the
 * blank line and hands on the bytes that came after it. Those bytes begin the body in http_get(),
 * and in WebClient they begin buffer_, from which next() takes frames. For a WebSocket the usual
 * order is cookie_for() with the printed address, then the WebClient with that cookie.
 */
#include "support/web_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace kestrel::testing {

namespace {

constexpr int kTimeoutMs = 10000;

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the server into an error return instead of a SIGPIPE that would end the test
        // program.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads until the end of the head; what came after it stays in `rest`.
std::string read_head(int fd, std::string& rest) {
    std::string data;
    while (data.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kTimeoutMs) != 1) break;
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        data.append(chunk, static_cast<size_t>(n));
    }
    const size_t end = data.find("\r\n\r\n");
    // After a timeout or an early close the incomplete head is returned as it is, and `rest` stays
    // untouched.
    if (end == std::string::npos) return data;
    rest = data.substr(end + 4);
    // Keeps the CR LF of the last header line but not the blank line, so every line in the head
    // has its own end.
    return data.substr(0, end + 2);
}

int status_of(const std::string& head) {
    // The number follows the first space: "HTTP/1.1 303 See Other" gives 303. An empty head gives
    // 0.
    const size_t space = head.find(' ');
    return space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string HttpAnswer::header(const std::string& name) const {
    const std::string wanted = lower(name) + ":";
    size_t at = 0;
    // The search begins at the end of the status line, so that line is never taken for a header.
    // Each round steps over one CR LF and looks at the line behind it.
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        // The colon is part of the comparison, so "content" does not match "Content-Length: 5".
        // For "content-length" the value is read from offset 15, then the space is skipped, which
        // gives "5".
        if (lower(line.substr(0, wanted.size())) == wanted) {
            size_t v = wanted.size();
            while (v < line.size() && line[v] == ' ')
                ++v;
            return line.substr(v);
        }
    }
    return {};
}

HttpAnswer http_get(int port, const std::string& target, const std::vector<std::string>& headers) {
    HttpAnswer answer;
    const int fd = connect_to(port);
    if (fd < 0) return answer;
    std::string request = "GET " + target + " HTTP/1.1\r\n";
    bool host_given = false;
    for (const std::string& h : headers) {
        request += h + "\r\n";
        // A Host header from the test, in any letter case, replaces the default one, so a test can
        // send a wrong host.
        host_given |= lower(h.substr(0, 5)) == "host:";
    }
    if (!host_given) request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    request += "Connection: close\r\n\r\n";
    if (send_all(fd, request)) {
        answer.head = read_head(fd, answer.body);
        answer.status = status_of(answer.head);
        // Without a Content-Length this is 0, and the body is just what arrived together with the
        // head.
        const size_t length =
            static_cast<size_t>(std::atol(answer.header("content-length").c_str()));
        while (answer.body.size() < length) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kTimeoutMs) != 1) break;
            char chunk[4096];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            answer.body.append(chunk, static_cast<size_t>(n));
        }
    }
    close(fd);
    return answer;
}

int url_port(const std::string& url) {
    const size_t colon = url.find(':', url.find("://") + 3);
    return colon == std::string::npos ? -1 : std::atoi(url.c_str() + colon + 1);
}

std::string url_token(const std::string& url) {
    const size_t at = url.find("?t=");
    return at == std::string::npos ? std::string() : url.substr(at + 3);
}

std::string cookie_for(const std::string& url) {
    const HttpAnswer answer = http_get(url_port(url), "/?t=" + url_token(url));
    const std::string set = answer.header("set-cookie");
    // Only the redirect counts as acceptance. The cookie's attributes are cut off at the first
    // semicolon: "kestrel=abc; Path=/" becomes "kestrel=abc".
    return answer.status == 303 ? set.substr(0, set.find(';')) : std::string();
}

std::string page_origin(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

WebClient::WebClient(int port, const std::string& cookie, const std::string& origin,
                     const std::string& host) {
    fd_ = connect_to(port);
    if (fd_ < 0) return;
    std::string request =
        "GET /ws HTTP/1.1\r\nHost: " + (host.empty() ? "127.0.0.1:" + std::to_string(port) : host) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: kestrel\r\n";
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    request += "\r\n";
    if (!send_all(fd_, request)) return;
    // Frames sent right behind the handshake's answer may arrive in the same read; they are kept
    // in buffer_ for next(). The status stays 0 when the connection or the sending failed.
    status_ = status_of(read_head(fd_, buffer_));
}

WebClient::~WebClient() {
    close_now();
}

void WebClient::close_now() {
    if (fd_ >= 0) close(fd_);
    // Makes a second call harmless, including the destructor's. Messages already complete in
    // buffer_ can still be read afterwards.
    fd_ = -1;
}

bool WebClient::send_text(const std::string& text) {
    if (fd_ < 0) return false;
    // A single final frame (0x80) of type text (0x01).
    std::string frame(1, '\x81');
    // The protocol requires clients to mask what they send. The key travels in the frame, so a
    // fixed one serves.
    const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (text.size() < 126) {
        frame += static_cast<char>(0x80 | text.size());
    } else {
        // 126 announces a length in the next two bytes, high byte first: 300 bytes give 0x01 0x2C.
        // This form reaches up to 65535 bytes.
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(text.size() >> 8);
        frame += static_cast<char>(text.size() & 0xFF);
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < text.size(); ++i)
        frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return send_all(fd_, frame);
}

// Makes buffer_ hold at least `want` bytes without consuming them. The timeout applies to each
// wait for data, so it starts anew whenever some bytes arrive.
bool WebClient::fill(size_t want, int timeout_ms) {
    while (buffer_.size() < want) {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) != 1) return false;
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> WebClient::next(int timeout_ms) {
    std::string message;
    for (;;) {
        if (!fill(2, timeout_ms)) return std::nullopt;
        const auto b0 = static_cast<uint8_t>(buffer_[0]);
        const auto b1 = static_cast<uint8_t>(buffer_[1]);
        size_t head = 2;
        // The low seven bits are the length itself up to 125; 126 and 127 say that two or eight
        // length bytes follow.
        uint64_t length = b1 & 0x7F;
        if (length == 126) {
            if (!fill(4, timeout_ms)) return std::nullopt;
            length = static_cast<uint8_t>(buffer_[2]) << 8 | static_cast<uint8_t>(buffer_[3]);
            head = 4;
        } else if (length == 127) {
            if (!fill(10, timeout_ms)) return std::nullopt;
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = length << 8 | static_cast<uint8_t>(buffer_[2 + i]);
            head = 10;
        }
        if (!fill(head + length, timeout_ms)) return std::nullopt;
        const std::string payload = buffer_.substr(head, length);
        // Removes just this frame; bytes of the next one may already be behind it.
        buffer_.erase(0, head + length);
        const int opcode = b0 & 0x0F;
        if (opcode == 8) return std::nullopt;  // closed
        // Control frames may come between the parts of a message, so they are dropped without
        // disturbing what has been gathered.
        if (opcode >= 8) continue;             // ping, pong
        message += payload;
        // The top bit marks the last part. A text frame 0x01 with "ab" and a continuation 0x80
        // with "c" together return "abc".
        if (b0 & 0x80) return message;
    }
}

}  // namespace kestrel::testing
