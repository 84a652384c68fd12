// The web front end's server on real sockets: who is let in (the printed token once made a
// cookie, the WebSocket only with that cookie from the page's own origin and a loopback Host)
// and who is refused, one writing page and read-only others whose keys are refused, and every
// page's screen the one published.
#include "ui/web/web_server.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/video_memory.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/web_client.h"
#include "ui/web/web_wire.h"

namespace kestrel::testing {
namespace {

constexpr int kTimeoutMs = 10000;

// Writes the text into row 2 of a blank screen, up to its terminating NUL, so it must fit in one
// row. The same text gives an equal picture each time, which lets tests build the expected picture
// with a second call.
ScreenPicture picture_with(const char* text) {
    Screen screen;
    for (int col = 0; text[col]; ++col)
        screen.cell(2, col).ch = static_cast<uint8_t>(text[col]);
    static const VideoMemory no_plane;
    ScreenPicture picture;
    compose_screen_picture(screen, nullptr, no_plane, false, picture);
    return picture;
}

// What a page has after the messages that came within a moment: its picture, role, status.
struct PageView {
    bool hello = false;
    bool read_only = false;
    // Set once the server answers a message with Refused. Like the other fields it is not reset
    // between reads, so it covers the page's whole life so far.
    bool refused = false;
    std::string status;
    ScreenPicture picture;
};

// Reads until next() returns nothing. The timeout is for each wait, not the whole call, so a page
// with nothing more to come costs one full wait of 300 ms by default. The view is updated in
// place: keep one for each client and pass it again on later calls.
void read_messages(WebClient& client, PageView& view, int timeout_ms = 300) {
    while (std::optional<std::string> m = client.next(timeout_ms)) {
        if (m->empty()) continue;
        switch (static_cast<WireType>((*m)[0])) {
            case WireType::Hello:
                view.hello = true;
                // The third byte of Hello is 1 for a page that may only watch. The size is tested
                // first, so a shorter message is not read past its end and counts as a writing
                // page.
                view.read_only = m->size() > 2 && (*m)[2] == 1;
                break;
            case WireType::Rows:
                // A rows message may carry only the lines that changed, so it is applied over what
                // this view already holds.
                EXPECT_TRUE(apply_rows_message(*m, view.picture));
                break;
            case WireType::Status:
                view.status = m->substr(1);
                break;
            case WireType::Refused:
                view.refused = true;
                break;
            default:
                break;
        }
    }
}

// GoogleTest builds a new fixture for each test, so each one has its own server, port and token.
// The server must stay declared before the port and URL, because members are initialised in order
// of declaration and both are read from it.
class WebServerTest : public ::testing::Test {
  protected:
    WebServer server_{WebServerOptions{}};
    int port_ = server_.port();
    std::string url_ = server_.url();
};

TEST_F(WebServerTest, TheTokenBuysACookieThatAloneGetsThePage) {
    ASSERT_GT(port_, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means the URL begins
    // with this text.
    EXPECT_EQ(url_.rfind("http://127.0.0.1:" + std::to_string(port_) + "/?t=", 0), 0u) << url_;
    const std::string token = url_token(url_);
    EXPECT_EQ(token.size(), 64u);

    // Requests that must all be turned away alike: status 403, no cookie and no page. The cut
    // token is 63 of the 64 characters, so a match on the beginning alone is not enough, and the
    // last case has the right token but a Host that is not loopback.
    struct Refused {
        const char* what;
        std::string target;
        std::vector<std::string> headers;
    } refused[] = {
        {"no token, no cookie", "/", {}},
        {"a wrong token", "/?t=" + std::string(64, '0'), {}},
        {"the token cut short", "/?t=" + token.substr(0, 63), {}},
        {"a cookie never given", "/", {"Cookie: kestrel=" + std::string(64, 'a')}},
        {"the token to another host",
         "/?t=" + token,
         {"Host: kestrel.example:" + std::to_string(port_)}},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        const HttpAnswer answer = http_get(port_, r.target, r.headers);
        EXPECT_EQ(answer.status, 403);
        EXPECT_EQ(answer.header("set-cookie"), "");
        EXPECT_EQ(answer.body.find("<canvas"), std::string::npos);
    }

    // The token is exchanged for a cookie and a 303 redirect to "/", so the address the browser
    // ends up at no longer contains the token.
    const HttpAnswer exchange = http_get(port_, "/?t=" + token);
    EXPECT_EQ(exchange.status, 303);
    EXPECT_EQ(exchange.header("location"), "/");
    const std::string set = exchange.header("set-cookie");
    EXPECT_NE(set.find("HttpOnly"), std::string::npos) << set;
    EXPECT_NE(set.find("SameSite=Strict"), std::string::npos) << set;
    EXPECT_EQ(set.find(token), std::string::npos) << "the cookie is the token";
    // Keeps what stands before the first semicolon, the name=value pair. That is the part a
    // browser sends back; the attributes after it are not returned.
    const std::string cookie = set.substr(0, set.find(';'));

    // Another cookie stands in front, so the server has to find its own among several and not just
    // compare the whole header.
    const HttpAnswer page = http_get(port_, "/", {"Cookie: other=1; " + cookie});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<canvas"), std::string::npos);
    EXPECT_EQ(page.body.find(token), std::string::npos);
    const std::string policy = page.header("content-security-policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    // Catches both 'unsafe-inline' and 'unsafe-eval', whichever directive they might be added to.
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
    // The page's files are built in; no other path is anything.
    EXPECT_EQ(http_get(port_, "/page.js").status, 200);
    // These requests carry the good cookie, so a 404 says that the path is unknown, not that the
    // visitor was refused.
    for (const char* path : {"/etc/passwd", "/../../etc/passwd", "/KSTKEY.DAT", "/index.html"})
        EXPECT_EQ(http_get(port_, path, {"Cookie: " + cookie}).status, 404) << path;
}

TEST_F(WebServerTest, TheWebSocketTakesOnlyThePagesCookieFromItsOwnOrigin) {
    const std::string cookie = cookie_for(url_);
    ASSERT_FALSE(cookie.empty());
    const std::string origin = page_origin(port_);
    // Each refused case spoils one thing and leaves the rest good. In "a name that leads here"
    // Origin and Host agree with each other, so comparing the two is not enough: the host must
    // also be a loopback one.
    struct Case {
        const char* what;
        std::string cookie, origin, host;
        bool taken;
    } cases[] = {
        {"no cookie", "", origin, "", false},
        {"a wrong cookie", "kestrel=" + std::string(64, 'f'), origin, "", false},
        {"the token as the cookie", "kestrel=" + url_token(url_), origin, "", false},
        {"no Origin", cookie, "", "", false},
        {"a foreign Origin", cookie, "http://kestrel.example", "", false},
        {"the origin of another port", cookie, page_origin(port_ + 1), "", false},
        {"https for an http page", cookie, "https://127.0.0.1:" + std::to_string(port_), "", false},
        {"a name that leads here", cookie, "http://kestrel.example:" + std::to_string(port_),
         "kestrel.example:" + std::to_string(port_), false},
        {"the page itself", cookie, origin, "", true},
        {"the page as localhost", cookie, "http://localhost:" + std::to_string(port_),
         "localhost:" + std::to_string(port_), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebClient client(port_, c.cookie, c.origin, c.host);
        // Status 101 is the switch to the WebSocket protocol. Comparing it with the expected
        // outcome checks both ways: good clients get in and the others do not.
        EXPECT_EQ(client.status() == 101, c.taken) << client.status();
        if (!c.taken) {
            EXPECT_FALSE(client.next(300)) << "a refused client was sent the screen";
        }
    }
}

// Without --listen only the loopback answers: an address of this machine beyond it refuses.
TEST_F(WebServerTest, NoOtherAddressOfTheMachineAnswers) {
    ifaddrs* all = nullptr;
    ASSERT_EQ(getifaddrs(&all), 0);
    std::string other;
    for (ifaddrs* a = all; a && other.empty(); a = a->ifa_next) {
        // ifa_addr is null for an interface without an address, so it is tested before the family
        // is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        // The text is copied into a string, so it outlives the list freed below. The first address
        // found ends the loop.
        if (!is_loopback_address(text)) other = text;
    }
    freeifaddrs(all);
    if (other.empty()) GTEST_SKIP() << "this machine has no address beyond the loopback";
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    inet_pton(AF_INET, other.c_str(), &address.sin_addr);
    // The port is the one the server really has, so a connection that succeeds would mean it
    // listens on more than the loopback.
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << other;
    close(fd);
}

TEST_F(WebServerTest, TheFirstPageWritesTheOthersWatchAndTheirKeysAreRefused) {
    // Published before a page has connected, so there is no one to send changed rows to and the
    // message is empty. What the pages receive later is the picture and status the server kept.
    server_.publish_picture(picture_with("hello"), {});
    server_.publish_status("J2 exec:sh");
    const std::string cookie = cookie_for(url_);
    const std::string origin = page_origin(port_);
    // The role goes by order of connection, so the writer must be connected before the watcher is
    // opened.
    WebClient writer(port_, cookie, origin);
    ASSERT_EQ(writer.status(), 101);
    PageView first;
    read_messages(writer, first);
    WebClient watcher(port_, cookie, origin);
    ASSERT_EQ(watcher.status(), 101);
    PageView second;
    read_messages(watcher, second);
    ASSERT_TRUE(first.hello && second.hello);
    EXPECT_FALSE(first.read_only);
    EXPECT_TRUE(second.read_only);
    EXPECT_EQ(first.picture, picture_with("hello"));
    EXPECT_EQ(second.picture, picture_with("hello"));
    EXPECT_EQ(second.status, "J2 exec:sh");

    // The watcher sends before the writer, which gives its messages a head start: if they were let
    // through, they would be likely to show up in what is taken below.
    ASSERT_TRUE(watcher.send_text("K0\tKeyX\tx"));
    ASSERT_TRUE(watcher.send_text("Pfrom the watcher"));
    ASSERT_TRUE(writer.send_text("K0\tKeyA\ta"));
    std::vector<std::string> taken;
    // Messages arrive on the server's own time, so this polls and collects until there is at least
    // one. Each call takes messages out of the server, hence the appending.
    ASSERT_TRUE(wait_until([&] {
        for (std::string& m : server_.take_messages())
            taken.push_back(std::move(m));
        return !taken.empty();
    }));
    read_messages(watcher, second);
    EXPECT_TRUE(second.refused);
    // Exactly the writer's one message, still in its wire form with the K in front; neither the
    // watcher's key nor its paste is there.
    EXPECT_EQ(taken, std::vector<std::string>{"K0\tKeyA\ta"});

    // A frame reaches both; a page that connects later has the screen as it stands.
    const ScreenPicture next = picture_with("hello, world");
    // The message holds only the lines that differ from the "hello" picture, which is why the same
    // two views are read into again: they have the lines that are not sent.
    server_.publish_picture(next, rows_message(next, changed_lines(next, picture_with("hello"))));
    read_messages(writer, first);
    read_messages(watcher, second);
    EXPECT_EQ(first.picture, next);
    EXPECT_EQ(second.picture, next);

    // With the writer gone the next page to come writes (a reload).
    writer.close_now();
    // The server has to notice the closed connection first. A page that came while the writer
    // still counted would be made read-only.
    ASSERT_TRUE(wait_until([&] { return server_.pages() == 1; }));
    WebClient reloaded(port_, cookie, origin);
    PageView third;
    // This view starts blank, so it can equal the current picture only if the new page was sent
    // all that is on the screen.
    read_messages(reloaded, third);
    EXPECT_FALSE(third.read_only);
    EXPECT_EQ(third.picture, next);
}

TEST(WebServerAddress, ListenAddressesAreIpAddressesThisMachineHas) {
    struct Case {
        const char* text;
        const char* address;  // nullptr: refused as written
        int port;
    } cases[] = {
        {"127.0.0.1:8022", "127.0.0.1", 8022},
        {"0.0.0.0:0", "0.0.0.0", 0},
        {"[::1]:80", "::1", 80},
        {"nonsense", nullptr, 0},
        {":80", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {"127.0.0.1:70000", nullptr, 0},
        {"127.0.0.1:8o", nullptr, 0},
        {"[::1:80", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string address;
        // Starts at a value no address can give, so that the case with port 0 shows the port was
        // really written.
        int port = -1;
        if (!c.address) {
            EXPECT_THROW(parse_listen_address(c.text, address, port), std::invalid_argument);
            continue;
        }
        parse_listen_address(c.text, address, port);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(port, c.port);
    }
    // A name, an address of another machine and a port taken are refused before serving.
    WebServer taken{WebServerOptions{}};
    for (const auto& [address, port] : std::vector<std::pair<std::string, int>>{
             {"localhost", 0}, {"192.0.2.1", 8022}, {"127.0.0.1", taken.port()}}) {
        SCOPED_TRACE(address);
        WebServerOptions options;
        options.address = address;
        options.port = port;
        EXPECT_THROW(WebServer{options}, std::runtime_error);
    }
}

// With a certificate and key the page is served over TLS, and its cookie is for HTTPS alone.
TEST(WebServerTls, ThePageIsServedOverTls) {
    // command -v prints where the program is, so empty output means there is none.
    if (run_shell("command -v openssl").empty()) GTEST_SKIP() << "openssl is not installed";
    TempDir dir;
    run_shell("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " +
              shell_quote(dir.file("key.pem")) + " -out " + shell_quote(dir.file("cert.pem")) +
              " 2>/dev/null");
    // The output of openssl is thrown away, so the files themselves tell whether it worked.
    ASSERT_TRUE(dir.exists("cert.pem") && dir.exists("key.pem"));
    WebServerOptions options;
    options.tls_cert = dir.file("cert.pem");
    options.tls_key = dir.file("key.pem");
    WebServer server(options);
    EXPECT_EQ(server.url().rfind("https://127.0.0.1:", 0), 0u) << server.url();
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // openssl s_client makes the TLS connection. With -quiet it prints no session details, so the
    // output begins with the HTTP answer, and it does not hang up when the piped request ends. The
    // doubled backslashes leave \r\n for printf to turn into line ends.
    const std::string answer = run_shell(
        "printf 'GET /?t=" + url_token(server.url()) + " HTTP/1.1\\r\\nHost: " + host +
        "\\r\\nConnection: close\\r\\n\\r\\n' | timeout 10 openssl s_client -quiet -connect " +
        host + " 2>/dev/null");
    EXPECT_EQ(answer.rfind("HTTP/1.1 303", 0), 0u) << answer;
    EXPECT_NE(answer.find("Secure"), std::string::npos) << answer;
    // A key that is no key, another certificate's or no file at all is said before serving.
    std::ofstream(dir.file("bad.pem")) << "not a key\n";
    // A good key that does not belong to the certificate, so the mismatch is tested apart from a
    // file that cannot be read as a key.
    run_shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " +
              shell_quote(dir.file("other.pem")) + " 2>/dev/null");
    ASSERT_TRUE(dir.exists("other.pem"));
    for (const char* key : {"bad.pem", "other.pem", "missing.pem"}) {
        options.tls_key = dir.file(key);
        EXPECT_THROW(WebServer{options}, std::runtime_error) << key;
    }
    // Plain HTTP gets no page from it.
    EXPECT_NE(http_get(server.port(), "/?t=" + url_token(server.url())).status, 303);
}

// kestrel itself: the warning of an address beyond the loopback, and the token printed once,
// nowhere else.
TEST(WebRun, ListeningBeyondTheLoopbackIsWarnedOf) {
    const std::string kestrel = shell_quote(KESTREL_BINARY);
    // The program on J2 sleeps longer than the timeout, so it is the timeout that ends the run.
    // Standard error is joined to the output so that a warning is caught on either.
    const std::string run = " --ui web --j1 none --j2 'exec:sleep 30' </dev/null 2>&1";
    const std::string beyond = run_shell("timeout 2 " + kestrel + " --listen 0.0.0.0:0" + run);
    EXPECT_NE(beyond.find("warning: listening on 0.0.0.0"), std::string::npos) << beyond;
    const std::string loopback = run_shell("timeout 2 " + kestrel + run);
    EXPECT_EQ(loopback.find("warning"), std::string::npos) << loopback;
    // The page's module, and libwebsockets with it, is mapped by the run that serves it.
    TempDir dir;
    run_shell(
        "cd " + shell_quote(dir.path()) + " && timeout 3 " + kestrel +
        " --ui web --j1 none --j2 \"exec:sh -c 'cat /proc/$PPID/maps > maps; exec sleep 30'\"" +
        " </dev/null 2>/dev/null");
    EXPECT_NE(dir.read("maps").find("libwebsockets"), std::string::npos);
    const size_t at = loopback.find("?t=");
    ASSERT_NE(at, std::string::npos) << loopback;
    const std::string token = loopback.substr(at + 3, 64);
    // The search starts right behind the first token, 3 characters of "?t=" and 64 of its own, so
    // a hit would be a second printing.
    EXPECT_EQ(loopback.find(token, at + 3 + 64), std::string::npos) << loopback;
}

}  // namespace
}  // namespace kestrel::testing
