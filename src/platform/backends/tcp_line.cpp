#include "platform/backends/tcp_line.h"

#include <sys/socket.h>

#include <cerrno>

#include "platform/backends/backend_error.h"

namespace kestrel {

TcpLine::TcpLine(HostPort where) : where_(std::move(where)) {
    std::string error;
    socket_ = connect_tcp(where_, kConnectTimeoutMs, error);
    if (!socket_) throw BackendError(error);
}

size_t TcpLine::read(uint8_t* buf, size_t n) {
    if (!socket_) return 0;
    ssize_t r = recv(socket_.get(), buf, n, 0);
    if (r > 0) return static_cast<size_t>(r);
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    close();  // the peer closed the connection, or it broke
    return 0;
}

// What is sent on a connection that has broken is dropped; reading reports the end.
size_t TcpLine::write(const uint8_t* buf, size_t n) {
    if (!socket_) return n;
    ssize_t w = send(socket_.get(), buf, n, MSG_NOSIGNAL);
    if (w >= 0) return static_cast<size_t>(w);
    if (errno == EAGAIN || errno == EINTR) return 0;
    return n;
}

bool TcpLine::reconnect() {
    if (socket_) return true;
    std::string ignored;
    socket_ = connect_tcp(where_, kConnectTimeoutMs, ignored);
    return static_cast<bool>(socket_);
}

}  // namespace kestrel
