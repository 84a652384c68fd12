/*
 * Turns an address text into a connected socket in two steps: the text is split into host and
 * port, then the resolver's addresses are tried in order until one connects. Failures reach the
 * caller as an empty result, with a message from the connecting step.
 */
#include "platform/backends/tcp_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kestrel {

// `[::1]:23` gives host `::1` and port `23`; a bare `::1:23` is refused, since the host left of
// its last colon still contains one. The port is only checked for being non-empty, so service
// names pass on to getaddrinfo.
std::optional<HostPort> parse_host_port(std::string_view text) {
    HostPort hp;
    size_t colon;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return std::nullopt;
        }
        hp.host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        hp.host = text.substr(0, colon);
        if (hp.host.find(':') != std::string::npos) return std::nullopt;
    }
    hp.port = text.substr(colon + 1);
    if (hp.host.empty() || hp.port.empty()) return std::nullopt;
    return hp;
}

namespace {
// -1 with errno set, or 0 once connected.
int connect_one(int fd, const addrinfo* ai, int timeout_ms) {
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return -1;
    pollfd p{fd, POLLOUT, 0};
    int r;
    while ((r = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    if (r == 0) {
        errno = ETIMEDOUT;
        return -1;
    }
    // Writability only means the attempt has ended; SO_ERROR tells how, and goes into errno for
    // the caller.
    int err = 0;
    socklen_t len = sizeof err;
    if (r < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}
}  // namespace

UniqueFd connect_tcp(const HostPort& where, int timeout_ms, std::string& error) {
    const std::string name = where.host + ":" + where.port;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int r = getaddrinfo(where.host.c_str(), where.port.c_str(), &hints, &found); r != 0) {
        error = name + ": " + gai_strerror(r);
        return UniqueFd();
    }
    int last_errno = ECONNREFUSED;
    UniqueFd result;
    // The timeout counts per address: three silent ones at 10000 ms can block for 30 seconds.
    for (const addrinfo* ai = found; ai && !result; ai = ai->ai_next) {
        UniqueFd fd(
            socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
        if (!fd) {
            last_errno = errno;
            continue;
        }
        if (connect_one(fd.get(), ai, timeout_ms) != 0) {
            // Saved before `fd` closes at the end of this pass, which may change errno.
            last_errno = errno;
            continue;
        }
        int one = 1;
        setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        result = std::move(fd);
    }
    freeaddrinfo(found);
    if (!result) error = name + ": " + std::strerror(last_errno);
    return result;
}

}  // namespace kestrel
