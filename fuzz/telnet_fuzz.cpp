// The telnet line on a host that sends any bytes, over a real connection on 127.0.0.1. The host
// sends the input in pieces, reads whatever kestrel answers and then closes. Checked: kestrel
// reads to the end and reports the hangup, it never hands on more data than the host sent
// unless the host started compression (which kestrel refuses but follows, so that nothing is
// lost), and everything it sends back is telnet negotiation built from its own state: WILL,
// WONT, DO or DONT of an option, its terminal type and its window size.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/backends/telnet_line.h"

namespace {

using kestrel::HostPort;
using kestrel::TelnetLine;

constexpr char kTerm[] = "kestrel";
constexpr uint8_t kIac = 255, kWill = 251, kDont = 254;

// A listening socket of the target's own, set up once.
struct Listener {
    int fd = -1;
    std::string port;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FUZZ_CHECK(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
        FUZZ_CHECK(listen(fd, 4) == 0);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = std::to_string(ntohs(a.sin_port));
    }
};

void wait_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 1);
}

// Reads what the host has been sent without blocking.
void drain(int peer, std::string& replies) {
    char buf[4096];
    for (ssize_t n; (n = recv(peer, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
        replies.append(buf, static_cast<size_t>(n));
}

// IAC SB TTYPE IS name IAC SE, IAC SB NAWS 0 80 0 24 IAC SE, or IAC and a verb and an option.
void check_replies(std::string_view r) {
    const std::string ttype = std::string("\xFF\xFA\x18\x00", 4) + kTerm + "\xFF\xF0";
    const std::string naws("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0", 9);
    while (!r.empty()) {
        if (r.substr(0, ttype.size()) == ttype) {
            r.remove_prefix(ttype.size());
        } else if (r.substr(0, naws.size()) == naws) {
            r.remove_prefix(naws.size());
        } else {
            FUZZ_CHECK(r.size() >= 3 && static_cast<uint8_t>(r[0]) == kIac);
            const uint8_t verb = static_cast<uint8_t>(r[1]);
            FUZZ_CHECK(verb >= kWill && verb <= kDont);
            r.remove_prefix(3);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Listener listener;
    TelnetLine line(HostPort{"127.0.0.1", listener.port}, kTerm);
    const int peer = accept(listener.fd, nullptr, nullptr);
    FUZZ_CHECK(peer >= 0);

    std::string replies, received;
    uint8_t buf[4096];
    auto read_line = [&] {
        const size_t n = line.read(buf, sizeof buf);
        received.append(reinterpret_cast<const char*>(buf), n);
        drain(peer, replies);
        return n;
    };
    for (size_t at = 0; at < size;) {
        const ssize_t w = send(peer, data + at, std::min<size_t>(size - at, 509), MSG_DONTWAIT);
        if (w > 0) at += static_cast<size_t>(w);
        if (read_line() == 0) wait_readable(line.fd());
        if (line.hung_up()) break;
    }
    shutdown(peer, SHUT_WR);
    for (int quiet = 0; !line.hung_up() && quiet < 200;) {
        if (read_line() == 0) {
            ++quiet;
            wait_readable(line.fd());
        }
    }
    FUZZ_CHECK(line.hung_up());
    drain(peer, replies);
    close(peer);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.find("\xFF\xFA\x56") == std::string_view::npos) FUZZ_CHECK(received.size() <= size);
    check_replies(replies);
    return 0;
}
