#pragma once
// `tcp:HOST:PORT`: raw bytes over a TCP connection. The peer closing it is the line's hangup;
// reconnect() connects again.

#include <string>

#include "platform/backends/tcp_connect.h"
#include "platform/line_backend.h"

namespace kestrel {

class TcpLine final : public LineBackend {
  public:
    static constexpr int kConnectTimeoutMs = 10000;

    // Connects at once (blocking until the host answers, at most the timeout); throws
    // BackendError when the host cannot be reached.
    explicit TcpLine(HostPort where);

    bool has_rate() const override { return false; }
    int fd() const override { return socket_.get(); }
    size_t read(uint8_t* buf, size_t n) override;
    size_t write(const uint8_t* buf, size_t n) override;
    bool hung_up() const override { return !socket_; }
    std::string ending() const override { return "closed by the peer"; }
    bool reconnect() override;
    void hang_up() override { close(); }

    // Closes the connection as if the peer had.
    void close() { socket_.reset(); }

  private:
    HostPort where_;
    UniqueFd socket_;
};

}  // namespace kestrel
