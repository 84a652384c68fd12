#include "platform/backends/telnet_line.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>

namespace kestrel {

namespace {
// What each side may enable. We offer binary, suppress-go-ahead, terminal type and window size,
// and let the host enable binary, suppress-go-ahead and its echo.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};
}  // namespace

TelnetLine::TelnetLine(HostPort where, std::string term)
    : tcp_(std::move(where)), term_(std::move(term)) {
    out_.reserve(4 * kChunk);
    start_session();
}

TelnetLine::~TelnetLine() {
    end_session();
}

void TelnetLine::start_session() {
    out_.clear();
    out_pos_ = 0;
    telnet_ = telnet_init(kOptions, &TelnetLine::on_event, 0, this);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_TTYPE);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_NAWS);
    push_out();
}

void TelnetLine::end_session() {
    if (telnet_) telnet_free(telnet_);
    telnet_ = nullptr;
}

void TelnetLine::on_event(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TelnetLine*>(self)->handle(*event);
}

void TelnetLine::handle(const telnet_event_t& event) {
    switch (event.type) {
        case TELNET_EV_DATA: {
            size_t n = std::min(event.data.size, data_room_ - data_size_);
            if (n > 0) std::memcpy(data_ + data_size_, event.data.buffer, n);
            data_size_ += n;
            break;
        }
        case TELNET_EV_SEND: {
            auto* p = reinterpret_cast<const uint8_t*>(event.data.buffer);
            out_.insert(out_.end(), p, p + event.data.size);
            break;
        }
        case TELNET_EV_DO:
            if (event.neg.telopt == TELNET_TELOPT_NAWS) {
                const char size[4] = {0, static_cast<char>(kColumns), 0, static_cast<char>(kRows)};
                telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, size, sizeof size);
            }
            break;
        case TELNET_EV_TTYPE:
            if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, term_.c_str());
            break;
        case TELNET_EV_ERROR:
            tcp_.close();  // the stream cannot be followed any more
            break;
        default:
            break;
    }
}

bool TelnetLine::push_out() {
    while (out_pos_ < out_.size()) {
        size_t w = tcp_.write(&out_[out_pos_], out_.size() - out_pos_);
        if (w == 0) return false;
        out_pos_ += w;
    }
    out_.clear();
    out_pos_ = 0;
    return true;
}

// Undoubled data is never longer than what was received, so a read of at most `n` bytes fits.
size_t TelnetLine::read(uint8_t* buf, size_t n) {
    data_ = buf;
    data_size_ = 0;
    data_room_ = n;
    while (data_size_ == 0 && !tcp_.hung_up()) {
        size_t got = tcp_.read(raw_.data(), std::min(n, raw_.size()));
        if (got == 0) break;
        telnet_recv(telnet_, reinterpret_cast<const char*>(raw_.data()), got);
    }
    data_ = nullptr;
    data_room_ = 0;
    push_out();
    return data_size_;
}

// Takes bytes only while the protocol's queue is empty, so that the queue stays small and the
// transmitter is not ready while the connection is backed up.
size_t TelnetLine::write(const uint8_t* buf, size_t n) {
    if (!push_out()) return 0;
    size_t take = std::min(n, kChunk);
    telnet_send(telnet_, reinterpret_cast<const char*>(buf), take);
    push_out();
    return take;
}

bool TelnetLine::reconnect() {
    if (!tcp_.hung_up()) return true;
    if (!tcp_.reconnect()) return false;
    end_session();
    start_session();
    return true;
}

void TelnetLine::tick(uint64_t now_us) {
    last_tick_us_ = now_us;
    push_out();
}

uint64_t TelnetLine::deadline_us() const {
    return out_pos_ < out_.size() ? last_tick_us_ + kRetryUs : UINT64_MAX;
}

}  // namespace kestrel
