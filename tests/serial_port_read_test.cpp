// How a serial port reads its descriptor: a block is followed by the next read at once, a few
// bytes (a serial line's rate) are not followed by a read that would find nothing, and a host
// that sends in bulk but slower than the port reads is left to gather a batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/read_pacing.h"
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
        const std::string block(ReadPacing::kFewBytes, 'x');
        host.send(block);
        serve(port);
        EXPECT_EQ(port.status() & kStatusInputWaiting, kStatusInputWaiting);
        host.send("yz");
        EXPECT_EQ(take_waiting(port), block + "yz");
        EXPECT_EQ(host.reads, 3);
        EXPECT_EQ(host.empty_reads, 0);
    }
}

TEST(ReadPacing, WhenToReadAgain) {
    struct Case {
        const char* what;
        size_t n;
        bool filled;
        uint64_t gathered_us;  // since the read before
        NextRead next;
    } cases[] = {
        {"nothing", 0, false, 500, {false, 0}},
        {"a few bytes", ReadPacing::kFewBytes - 1, false, 500, {false, 0}},
        {"as much as asked for", 600, true, 500, {true, 0}},
        {"a block", ReadPacing::kBlock, false, 500, {true, 0}},
        {"a host nearly as fast as the reads", 2048, false, 15, {true, 0}},
        {"a batch in a third of the time", 1024, false, 100, {false, 300}},
        {"at most a millisecond", 1024, false, 5000, {false, ReadPacing::kLongestHoldUs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadPacing pacing;
        pacing.after_read(ReadPacing::kBlock, false, 1000);
        const NextRead next = pacing.after_read(c.n, c.filled, 1000 + c.gathered_us);
        EXPECT_EQ(next.at_once, c.next.at_once);
        EXPECT_EQ(next.hold_us, c.next.hold_us);
    }
}

// With the machine's clock, a batch gathers in the kernel: the descriptor is not watched and
// not read until the hold is over.
TEST(SerialPortReading, ABusyHostSlowerThanTheReadsIsLeftToGatherABatch) {
    for (bool interrupt_like : {true, false}) {
        SCOPED_TRACE(interrupt_like ? "filled like the interrupt" : "staged");
        PipeHost host(interrupt_like);
        SerialPort port(0xEC, &host);
        VirtualClock clock;
        port.set_clock(&clock);
        clock.advance_us(1000);
        const std::string first(1024, 'a');
        host.send(first);
        serve(port);
        const uint64_t hold_until = port.deadline_us();
        EXPECT_EQ(hold_until, 1000 + ReadPacing::kLongestHoldUs);
        host.send("rest");
        EXPECT_EQ(take_waiting(port), first);
        pollfd fds[1];
        const int n = port.watch(fds, 1);
        EXPECT_TRUE(n == 0 || !(fds[0].events & POLLIN));
        EXPECT_EQ(host.reads, 1);
        clock.advance_us(hold_until - clock.now_us());
        EXPECT_EQ(take_waiting(port), "rest");
        EXPECT_EQ(host.empty_reads, 0);
    }
}

}  // namespace
}  // namespace kestrel::testing
