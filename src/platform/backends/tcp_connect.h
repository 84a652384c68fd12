#pragma once
// Finding and reaching a TCP host: `HOST:PORT` (`[IPv6]:PORT` for a literal IPv6 address) and
// a connection that is ready for non-blocking use.

#include <optional>
#include <string>
#include <string_view>

#include "platform/backends/unique_fd.h"

namespace kestrel {

struct HostPort {
    std::string host;
    std::string port;
};

std::optional<HostPort> parse_host_port(std::string_view text);

// Connects to the first address of the host that answers within `timeout_ms`; the socket
// returned is non-blocking, close-on-exec, with TCP_NODELAY. An empty one, with `error` set,
// on failure.
UniqueFd connect_tcp(const HostPort& where, int timeout_ms, std::string& error);

}  // namespace kestrel
