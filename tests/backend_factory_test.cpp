/*
 * Checks what becomes of a line or printer specification: a kind, a working backend, an error with
 * a telling message, or a host and port. line_kind only classifies the text, the make functions
 * build a backend or throw BackendError, and parse_host_port splits an address or returns nothing.
 * Where a test runs over a table, each failure message carries the text of its case.
 */
#include "platform/backends/backend_factory.h"

#include <gtest/gtest.h>

#include "platform/backends/tcp_connect.h"

namespace kestrel::testing {
namespace {

TEST(BackendFactory, LineSpecificationsNameTheirKind) {
    struct Case {
        std::string spec;
        LineKind kind;
    };
    // Only the kind is asked for and no backend is made, so neither the device nor the hosts named
    // here have to exist.
    for (const Case& c :
         {Case{"none", LineKind::None}, Case{"/dev/ttyUSB0", LineKind::Device},
          Case{"./ttyS1", LineKind::Device}, Case{"exec:/bin/bash -l", LineKind::Program},
          Case{"tcp:localhost:2323", LineKind::Tcp}, Case{"tcp:[::1]:065535", LineKind::Tcp},
          Case{"telnet:bbs.example:23", LineKind::Telnet}}) {
        EXPECT_EQ(line_kind(c.spec), c.kind) << c.spec;
    }
}

TEST(BackendFactory, BadLinesAreRefusedWithAMessageThatSaysWhy) {
    struct Case {
        std::string spec;
        std::string message;
    };
    for (const Case& c : {
             Case{"exec:", "exec: needs a command"},
             Case{"tcp:localhost", "tcp:localhost: expected tcp:HOST:PORT"},
             Case{"telnet::23", "expected telnet:HOST:PORT"},
             Case{"tcp:127.0.0.1:99999",
                  "tcp:127.0.0.1:99999: bad port 99999 (a port is a "
                  "number from 1 to 65535)"},
             Case{"telnet:host:0", "bad port 0"},
             Case{"tcp:host:0000065535999", "bad port 0000065535999"},
             Case{"ttyUSB0", "'ttyUSB0' is no line: give a device path, exec:COMMAND"},
             Case{"/no/such/device", "/no/such/device: No such file or directory"},
             Case{"/dev/null", "/dev/null: not a terminal device"},
         }) {
        try {
            // Reaching the next statement means that nothing was thrown. An exception of another
            // type passes the handler by and fails the test too.
            make_line_backend(c.spec, LineOptions{});
            ADD_FAILURE() << c.spec << " accepted";
        } catch (const BackendError& e) {
            // The expected text may stand anywhere in the message, so a case can pin all of it or
            // just the part that tells the reason.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.spec << ": " << e.what();
        }
    }
}

TEST(BackendFactory, NoneIsAlwaysReadyAndNeverReceives) {
    auto line = make_line_backend("none", LineOptions{});
    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(line->write(buf, 4), 4u);
    // A read of 0 bytes means that nothing has come, not that the line has ended: hung_up stays
    // false.
    EXPECT_EQ(line->read(buf, 4), 0u);
    EXPECT_FALSE(line->hung_up());

    auto printer = make_printer_backend("none");
    EXPECT_TRUE(printer->ready());
    EXPECT_FALSE(printer->failed());
}

TEST(BackendFactory, PrintersNeedAPathOrACommand) {
    for (const std::string spec : {"", "|"}) {
        EXPECT_THROW(make_printer_backend(spec), BackendError) << spec;
    }
}

TEST(HostPort, HostAndPortAreSplitAtTheLastColonOrAfterABracketedAddress) {
    struct Case {
        std::string text;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    using P = std::pair<std::string, std::string>;
    // "::1:23" is refused although its last colon would split it into "::1" and "23": a host with
    // colons of its own needs the brackets.
    for (const Case& c :
         {Case{"localhost:23", P{"localhost", "23"}}, Case{"[::1]:2323", P{"::1", "2323"}},
          Case{"host:telnet", P{"host", "telnet"}}, Case{"host", std::nullopt},
          Case{":23", std::nullopt}, Case{"host:", std::nullopt}, Case{"::1:23", std::nullopt},
          Case{"[::1]23", std::nullopt}}) {
        auto hp = parse_host_port(c.text);
        // Stops here on a mismatch, as *c.expected below may be read only when it holds a value.
        ASSERT_EQ(hp.has_value(), c.expected.has_value()) << c.text;
        if (hp) {
            EXPECT_EQ(P(hp->host, hp->port), *c.expected) << c.text;
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
