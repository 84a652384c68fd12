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

// A host that has sent 1 KB every `interval_us` for a while, then the read in question.
TEST(ReadPacing, WhenToReadAgain) {
    constexpr size_t kKb = 1024;
    struct Case {
        const char* what;
        uint64_t interval_us;  // 0: no reads before
        size_t n;
        bool filled;
        uint64_t after_us;  // since the read before
        NextRead next;
    } cases[] = {
        {"nothing", 100, 0, false, 100, {false, 0}},
        {"a few bytes", 100, ReadPacing::kFewBytes - 1, false, 100, {false, 0}},
        {"as much as asked for", 100, 600, true, 100, {true, 0}},
        {"a block", 100, ReadPacing::kBlock, false, 100, {true, 0}},
        {"a rate not measured yet", 0, kKb, false, 100, {true, 0}},
        {"a batch in three reads' time", 100, kKb, false, 100, {false, 300}},
        {"a host nearly as fast as the reads", 20, kKb, false, 20, {true, 0}},
        {"at most a millisecond", 1000, kKb, false, 1000, {false, ReadPacing::kLongestHoldUs}},
        {"a pause starts a new burst", 100, kKb, false, ReadPacing::kStaleWindowUs + 1, {true, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadPacing pacing;
        uint64_t now = 1000;
        if (c.interval_us != 0) {
            for (uint64_t t = 0; t <= ReadPacing::kWindowUs;
                 t += c.interval_us, now += c.interval_us)
                pacing.after_read(kKb, false, now);
            now -= c.interval_us;
        }
        const NextRead next = pacing.after_read(c.n, c.filled, now + c.after_us);
        EXPECT_EQ(next.at_once, c.next.at_once);
        EXPECT_EQ(next.hold_us, c.next.hold_us);
    }
}

// With the machine's clock, once the port has seen a host send in bulk but slower than it
// reads, a batch gathers in the kernel: the descriptor is neither watched nor read until the
// hold is over.
TEST(SerialPortReading, ABusyHostSlowerThanTheReadsIsLeftToGatherABatch) {
    for (bool interrupt_like : {true, false}) {
        SCOPED_TRACE(interrupt_like ? "filled like the interrupt" : "staged");
        PipeHost host(interrupt_like);
        SerialPort port(0xEC, &host);
        VirtualClock clock;
        port.set_clock(&clock);
        const std::string kb(1024, 'a');
        std::string got, sent;
        for (int i = 0; i < 20 && port.deadline_us() == kForever; ++i) {
            clock.advance_us(500);
            host.send(kb);
            sent += kb;
            serve(port);
            got += take_waiting(port);
        }
        const uint64_t hold_until = port.deadline_us();
        ASSERT_NE(hold_until, kForever);
        EXPECT_EQ(hold_until, clock.now_us() + ReadPacing::kLongestHoldUs);
        const int reads = host.reads, empty = host.empty_reads;
        host.send("rest");
        EXPECT_EQ(take_waiting(port), "");
        pollfd fds[1];
        const int n = port.watch(fds, 1);
        EXPECT_TRUE(n == 0 || !(fds[0].events & POLLIN));
        EXPECT_EQ(host.reads, reads);
        clock.advance_us(hold_until - clock.now_us());
        EXPECT_EQ(got + take_waiting(port), sent + "rest");
        EXPECT_EQ(host.empty_reads, empty);
    }
}

}  // namespace
}  // namespace kestrel::testing
