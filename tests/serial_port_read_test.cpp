// How a serial port reads its descriptor: a block is followed by the next read at once, a few
// bytes (a serial line's rate) are not followed by a read that would find nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace kestrel::testing {
namespace {

// A host behind a pipe: a real descriptor, and a count of the reads the port makes.
class PipeHost final : public LineBackend {
  public:
    explicit PipeHost(bool interrupt_like) : interrupt_like_(interrupt_like) {
        EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    }
    ~PipeHost() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    int fd() const override { return fds_[0]; }
    size_t read(uint8_t* buf, size_t n) override {
        ++reads;
        const ssize_t r = ::read(fds_[0], buf, n);
        if (r > 0) return static_cast<size_t>(r);
        ++empty_reads;
        return 0;
    }
    size_t write(const uint8_t*, size_t n) override { return n; }
    bool fills_like_interrupt() const override { return interrupt_like_; }

    void send(std::string_view bytes) {
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int reads = 0;
    int empty_reads = 0;

  private:
    int fds_[2] = {-1, -1};
    bool interrupt_like_;
};

// One wait of the environment: poll() on the port's descriptor, then its service.
void serve(SerialPort& port) {
    pollfd fds[1];
    const int n = port.watch(fds, 1);
    ASSERT_EQ(poll(fds, static_cast<nfds_t>(n), 1000), 1);
    port.service(fds, n, 0);
}

// Everything that comes through the port's status and get alone, with no wait between.
std::string take_waiting(SerialPort& port) {
    std::string got;
    while (port.status() & kStatusInputWaiting)
        got += static_cast<char>(port.get());
    return got;
}

TEST(SerialPortReading, NoEmptyReadAfterAFewBytesAndNoWaitAfterABlock) {
    for (bool interrupt_like : {true, false}) {
        SCOPED_TRACE(interrupt_like ? "filled like the interrupt" : "staged");
        PipeHost host(interrupt_like);
        SerialPort port(0xEC, &host);

        host.send("a");
        serve(port);
        EXPECT_EQ(take_waiting(port), "a");
        EXPECT_EQ(take_waiting(port), "");
        EXPECT_EQ(host.reads, 1);
        EXPECT_EQ(host.empty_reads, 0);

        // A block, and more sent while it is being taken: read without waiting for poll().
        const std::string block(SerialPort::kStreamingRead, 'x');
        host.send(block);
        serve(port);
        EXPECT_EQ(port.status() & kStatusInputWaiting, kStatusInputWaiting);
        host.send("yz");
        EXPECT_EQ(take_waiting(port), block + "yz");
        EXPECT_EQ(host.reads, 3);
        EXPECT_EQ(host.empty_reads, 0);
    }
}

}  // namespace
}  // namespace kestrel::testing
