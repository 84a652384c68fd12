/*
 * Runs TcpLine and TelnetLine over real loopback sockets, with the tests playing the host in the
 * same thread. The order matters: the listener comes first, the line connects in its constructor,
 * and accept_one() then gives the host's end of that connection. The TCP cases use this descriptor
 * directly, while most telnet cases hand it to TelnetHost, a libtelnet peer that exchange() runs
 * in turn with the line. Data must arrive whole in both directions, and protocol bytes must not
 * show up in it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/backends/backend_error.h"
#include "platform/backends/tcp_line.h"
#include "platform/backends/telnet_line.h"
#include "support/line_io.h"
#include "support/loopback_listener.h"

namespace kestrel::testing {
namespace {

// Returns void because ASSERT needs it; a failure leaves this function but not the calling test.
// MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would kill the
// whole test program.
void send_all(int fd, std::string_view bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

// Collects until `want` bytes are there, since TCP may deliver them in pieces. A timeout, a close
// or an error ends it early with a short result, which the caller's comparison reports. The
// timeout applies to each wait, not to the total, and the last piece may bring more than was
// wanted.
std::string receive(int fd, size_t want) {
    std::string out;
    char buf[1024];
    while (out.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kLineTimeoutMs) != 1) break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

TEST(TcpLine, EveryByteValuePassesBothWaysAndThePeerClosingIsAHangup) {
    LoopbackListener server;
    TcpLine line(server.where());
    int peer = server.accept_one();
    ASSERT_GE(peer, 0);
    const std::string bytes = all_byte_values();

    send_all(peer, bytes);
    EXPECT_EQ(read_bytes(line, 256), bytes);
    ASSERT_TRUE(write_all(line, bytes));
    EXPECT_EQ(receive(peer, 256), bytes);

    send_all(peer, "last words");
    close(peer);
    EXPECT_EQ(read_to_hangup(line), "last words") << "what came before the close is read first";
    EXPECT_TRUE(line.hung_up());

    // The listener is still open, so the same line object can connect to it again; the new
    // connection has to be accepted separately.
    ASSERT_TRUE(line.reconnect());
    EXPECT_FALSE(line.hung_up());
    peer = server.accept_one();
    ASSERT_GE(peer, 0);
    send_all(peer, "again");
    EXPECT_EQ(read_bytes(line, 5), "again");
    close(peer);
}

TEST(TcpLine, AHostThatRefusesIsAClearError) {
    // A port that is bound but not listening refuses, and no other test can take it meanwhile.
    int bound = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the system choose a free one; getsockname() below reads back
    // which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(bound, reinterpret_cast<sockaddr*>(&a), &len);
    HostPort where{"127.0.0.1", std::to_string(ntohs(a.sin_port))};
    try {
        TcpLine line(where);
        ADD_FAILURE() << "connected to a port nobody listens on";
    } catch (const BackendError& e) {
        EXPECT_EQ(std::string(e.what()), where.host + ":" + where.port + ": Connection refused");
    }
    close(bound);
}

// The host's side of a telnet session, built on libtelnet: it asks for binary both ways, the
// terminal type and the window size, and keeps what it learns.
class TelnetHost {
  public:
    // Takes over the descriptor, which the destructor closes. The negotiate calls below send at
    // once through on_event(), so `fd_` has to be set before them.
    explicit TelnetHost(int fd) : fd_(fd) {
        // Each row holds an option, whether this host will use it itself and whether it wants the
        // terminal to; -1 ends the table. It is static because libtelnet keeps the pointer and
        // reads the table throughout the session.
        static const telnet_telopt_t options[] = {
            {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
            {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
            {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
            {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
            {TELNET_TELOPT_COMPRESS2, TELNET_WILL, TELNET_DONT},
            {-1, 0, 0},
        };
        telnet_ = telnet_init(options, &TelnetHost::on_event, 0, this);
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
    }
    ~TelnetHost() {
        telnet_free(telnet_);
        close(fd_);
    }
    void pump() {
        char buf[1024];
        pollfd p{fd_, POLLIN, 0};
        // A timeout of 0 takes what has arrived and never waits, so that one thread can serve both
        // ends.
        while (poll(&p, 1, 0) == 1) {
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // A closed connection stays readable, so without this return the loop would never end.
            if (n <= 0) return;
            raw.append(buf, static_cast<size_t>(n));
            telnet_recv(telnet_, buf, static_cast<size_t>(n));
        }
    }
    // In pieces: libtelnet's compression leaves what one large piece makes partly unsent.
    void send_data(std::string_view bytes) {
        // For example, 1100 bytes go out as 512, 512 and 76.
        for (size_t at = 0; at < bytes.size(); at += 512)
            telnet_send(telnet_, bytes.data() + at, std::min<size_t>(512, bytes.size() - at));
    }
    void offer_compression() { telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_COMPRESS2); }
    // Compresses everything sent from now on, asked for or not.
    void start_compression() { telnet_begin_compress2(telnet_); }
    bool negotiated() const { return binary_in && binary_out && !term.empty() && columns != 0; }

    bool binary_in = false;   // the terminal sends binary
    bool binary_out = false;  // we may send binary
    std::string term;
    int columns = 0;
    int rows = 0;
    std::string received;
    std::string raw;  // every byte from the terminal, protocol included

  private:
    static void on_event(telnet_t*, telnet_event_t* ev, void* self) {
        static_cast<TelnetHost*>(self)->handle(*ev);
    }
    void handle(const telnet_event_t& ev) {
        switch (ev.type) {
            case TELNET_EV_SEND:
                send(fd_, ev.data.buffer, ev.data.size, MSG_NOSIGNAL);
                break;
            case TELNET_EV_DATA:
                received.append(ev.data.buffer, ev.data.size);
                break;
            case TELNET_EV_WILL:
                if (ev.neg.telopt == TELNET_TELOPT_BINARY) binary_in = true;
                // WILL is only the terminal's consent. The name has to be asked for separately and
                // comes back in the TTYPE event below.
                if (ev.neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet_);
                break;
            case TELNET_EV_DO:
                if (ev.neg.telopt == TELNET_TELOPT_BINARY) binary_out = true;
                break;
            case TELNET_EV_TTYPE:
                if (ev.ttype.cmd == TELNET_TTYPE_IS) term = ev.ttype.name;
                break;
            case TELNET_EV_SUBNEGOTIATION:
                if (ev.sub.telopt == TELNET_TELOPT_NAWS && ev.sub.size == 4) {
                    // Width and height come as two 16-bit numbers, high byte first: 00 50 00 18
                    // gives 80 columns and 24 rows. The bytes are read as unsigned because a plain
                    // char above 7Fh could turn negative.
                    auto b = reinterpret_cast<const uint8_t*>(ev.sub.buffer);
                    columns = b[0] << 8 | b[1];
                    rows = b[2] << 8 | b[3];
                }
                break;
            default:
                break;
        }
    }
    int fd_;
    telnet_t* telnet_;
};

// Runs both ends until `done` holds or the time runs out; returns the data the line read.
std::string exchange(TelnetHost& host, TelnetLine& line,
                     const std::function<bool(const std::string&)>& done) {
    std::string got;
    uint8_t buf[1024];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineTimeoutMs);
    // Both ends take turns on this one thread, so neither may block. Running out of time is not
    // reported here: the caller has to check afterwards that its condition was reached.
    while (!done(got) && std::chrono::steady_clock::now() < end) {
        host.pump();
        size_t n = line.read(buf, sizeof buf);
        got.append(reinterpret_cast<const char*>(buf), n);
        // Polling no descriptors is just a sleep of 2 ms, taken when the line had nothing to read.
        if (n == 0) poll(nullptr, 0, 2);
    }
    return got;
}

TEST(TelnetLine, NegotiatesBinaryAnswersTypeAndSizeAndKeepsFFBytesIntact) {
    LoopbackListener server;
    TelnetLine line(server.where(), "z100bw");
    int peer = server.accept_one();
    ASSERT_GE(peer, 0);
    TelnetHost host(peer);

    exchange(host, line, [&](const std::string&) { return host.negotiated(); });
    ASSERT_TRUE(host.negotiated());
    EXPECT_EQ(host.term, "z100bw");
    EXPECT_EQ(host.columns, 80);
    EXPECT_EQ(host.rows, 24);

    // A lone FF begins a telnet command, so as data it travels doubled. The two extra ones check
    // that a run of them is neither shortened nor lengthened.
    const std::string bytes = all_byte_values() + "\xFF\xFF";
    host.send_data(bytes);
    EXPECT_EQ(
        exchange(host, line, [&](const std::string& got) { return got.size() >= bytes.size(); }),
        bytes);

    ASSERT_TRUE(write_all(line, bytes));
    exchange(host, line, [&](const std::string&) { return host.received.size() >= bytes.size(); });
    EXPECT_EQ(host.received, bytes);
}

TEST(TelnetLine, TheHostClosingIsAHangupAndReconnectNegotiatesAgain) {
    LoopbackListener server;
    TelnetLine line(server.where(), "h19");
    {
        TelnetHost host(server.accept_one());
        exchange(host, line, [&](const std::string&) { return host.negotiated(); });
        host.send_data("bye");
        // Reads what the terminal has sent so far before the scope closes the socket. Closing with
        // unread input makes Linux reset the connection, and the reset could cost the line its
        // "bye".
        host.pump();
    }
    EXPECT_EQ(read_to_hangup(line), "bye");
    EXPECT_TRUE(line.hung_up());

    ASSERT_TRUE(line.reconnect());
    // A new host starts with an empty `term`, so the name below can only come from a second
    // negotiation.
    TelnetHost host(server.accept_one());
    exchange(host, line, [&](const std::string&) { return host.negotiated(); });
    EXPECT_EQ(host.term, "h19");
}

// A host that offers compression is refused; one that starts it all the same is followed, and
// what a read has no room for is kept for the next.
TEST(TelnetLine, RefusesCompressionAndCutsNoData) {
    LoopbackListener server;
    TelnetLine line(server.where(), "z100bw");
    TelnetHost host(server.accept_one());
    exchange(host, line, [&](const std::string&) { return host.negotiated(); });
    host.offer_compression();
    const std::string dont_compress = "\xFF\xFE\x56";
    // Searched for in `raw`, since the refusal is protocol and never reaches `received`.
    exchange(host, line,
             [&](const std::string&) { return host.raw.find(dont_compress) != std::string::npos; });
    EXPECT_NE(host.raw.find(dont_compress), std::string::npos);

    std::string text;
    // The running number makes each line different, so a lost or repeated block shows as a
    // difference. The odd length leaves a last piece of 71 bytes after 1953 full ones of 512.
    for (int i = 0; text.size() < 1000007; ++i)
        text += "line " + std::to_string(i) + " of what the host compressed\r\n";
    text.resize(1000007);
    host.start_compression();
    // All of it is sent before the line reads anything, so the compressed form has to fit in the
    // socket buffers.
    host.send_data(text);
    const std::string got = read_bytes(line, text.size());
    EXPECT_EQ(got.size(), text.size());
    // Compared with == inside EXPECT_TRUE so that a failure names the first differing byte instead
    // of printing a megabyte of text.
    EXPECT_TRUE(got == text) << "first difference at byte "
                             << std::mismatch(got.begin(), got.end(), text.begin()).first -
                                    got.begin();
}

// A subnegotiation that outgrows its bound is dropped up to its IAC SE, and one that never
// ends takes what follows with it; neither shows as data.
TEST(TelnetLine, DropsASubnegotiationTooLongOrWithoutItsEnd) {
    LoopbackListener server;
    TelnetLine line(server.where(), "z100bw");
    const int peer = server.accept_one();
    ASSERT_GE(peer, 0);
    const std::string sb = "\xFF\xFA\x18";  // IAC SB TTYPE
    // Written to the socket directly, as libtelnet would not send a subnegotiation without an end.
    // In the second, FF FF is an escaped data byte, and only the FF F0 after it ends the block, so
    // "three " must still come through.
    send_all(peer, "one " + sb + std::string(5000, 'x') + "\xFF\xF0" + "two " + sb +
                       std::string(300, 'y') + "\xFF\xFF\xFF\xF0" + "three " + sb +
                       std::string(20000, 'z'));
    // Asks for 100 bytes where 14 are due, so that any stray x, y or z would be read as well and
    // fail the comparison.
    EXPECT_EQ(read_bytes(line, 100, 500), "one two three ");
    close(peer);
}

}  // namespace
}  // namespace kestrel::testing
