#pragma once
// `telnet:HOST:PORT`: a TCP connection that speaks the telnet protocol. Binary transmission is
// asked for in both directions, so 8-bit data and Xmodem blocks pass; the terminal type and the
// window size (80x24) are answered. FFh bytes are doubled on the way out and undoubled on the way
// in; negotiation replies go out through the same connection, ahead of later data.

#include <array>
#include <string>
#include <vector>

#include "platform/backends/tcp_line.h"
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

    int fd() const override { return tcp_.fd(); }
    size_t read(uint8_t* buf, size_t n) override;
    size_t write(const uint8_t* buf, size_t n) override;
    bool hung_up() const override { return tcp_.hung_up(); }
    std::string ending() const override { return "closed by the peer"; }
    bool reconnect() override;
    void hang_up() override { tcp_.close(); }
    void tick(uint64_t now_us) override;
    uint64_t deadline_us() const override;

  private:
    static constexpr size_t kChunk = 4096;
    static constexpr uint64_t kRetryUs = 10000;

    static void on_event(telnet_t* telnet, telnet_event_t* event, void* self);
    void handle(const telnet_event_t& event);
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
    uint8_t* data_ = nullptr;  // where received data goes during read()
    size_t data_size_ = 0;
    size_t data_room_ = 0;
    uint64_t last_tick_us_ = 0;
};

}  // namespace kestrel
