#pragma once
// `telnet:HOST:PORT`: a TCP connection that speaks the telnet protocol. Binary transmission is
// asked for in both directions, so 8-bit data and Xmodem blocks pass; the terminal type and the
// window size (80x24) are answered; compression is refused. FFh bytes are doubled on the way out
// and undoubled on the way in; negotiation replies go out through the same connection, ahead of
// later data. A host that sends protocol faster than it reads the replies is no longer read
// while kOutLimit of them wait, and a subnegotiation is bounded (telnet_subnegotiation.h). Data
// is never cut: what a read has no room for is kept for the next.

#include <array>
#include <string>
#include <vector>

#include "platform/backends/tcp_line.h"
#include "platform/backends/telnet_subnegotiation.h"
#include "platform/line_backend.h"

struct telnet_t;
union telnet_event_t;

namespace kestrel {

class TelnetLine final : public LineBackend {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 24;

    // Connects at once; throws BackendError when the host cannot be reached.
    TelnetLine(HostPort where, std::string term);
    ~TelnetLine() override;
    TelnetLine(const TelnetLine&) = delete;
    TelnetLine& operator=(const TelnetLine&) = delete;

    bool has_rate() const override { return false; }
    int fd() const override { return tcp_.fd(); }
    size_t read(uint8_t* buf, size_t n) override;
    size_t write(const uint8_t* buf, size_t n) override;
    bool hung_up() const override { return tcp_.hung_up() && unread_pos_ == unread_.size(); }
    std::string ending() const override { return "closed by the peer"; }
    bool reconnect() override;
    void hang_up() override { tcp_.close(); }
    bool wants_input() const override { return out_.size() - out_pos_ < kOutLimit; }
    bool output_waiting() const override { return out_pos_ < out_.size(); }
    void tick(uint64_t now_us) override;

  private:
    static constexpr size_t kChunk = 4096;
    static constexpr size_t kOutLimit = 16 * 1024;

    static void on_event(telnet_t* telnet, telnet_event_t* event, void* self);
    void handle(const telnet_event_t& event);
    void take_data(const uint8_t* p, size_t n);
    void start_session();
    void end_session();
    // Writes what waits in the protocol's own queue; true when nothing is left.
    bool push_out();

    TcpLine tcp_;
    std::string term_;
    telnet_t* telnet_ = nullptr;
    std::vector<uint8_t> out_;
    size_t out_pos_ = 0;
    std::array<uint8_t, kChunk> raw_{};
    SubnegotiationFilter subnegotiations_;
    uint8_t* data_ = nullptr;  // where received data goes during read()
    size_t data_size_ = 0;
    size_t data_room_ = 0;
    std::vector<uint8_t> unread_;  // data that found no room in the last read
    size_t unread_pos_ = 0;
};

}  // namespace kestrel
