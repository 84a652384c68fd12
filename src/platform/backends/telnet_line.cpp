#include "platform/backends/telnet_line.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>

namespace kestrel {

namespace {
// What each side may enable. We offer binary, suppress-go-ahead, terminal type and window size,
// and let the host enable binary, suppress-go-ahead and its echo.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_COMPRESS2, TELNET_WONT, TELNET_DONT},
    {-1, 0, 0},
};
}  // namespace

TelnetLine::TelnetLine(HostPort where, std::string term)
    : tcp_(std::move(where)), term_(std::move(term)) {
    out_.reserve(kOutLimit + 4 * kChunk);
    unread_.reserve(kChunk);
    start_session();
}

TelnetLine::~TelnetLine() {
    end_session();
}

void TelnetLine::start_session() {
    out_.clear();
    out_pos_ = 0;
    unread_.clear();
    unread_pos_ = 0;
    subnegotiations_ = SubnegotiationFilter();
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
        case TELNET_EV_DATA:
            take_data(reinterpret_cast<const uint8_t*>(event.data.buffer), event.data.size);
            break;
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
        case TELNET_EV_COMPRESS:
            if (!event.compress.state) subnegotiations_.compression_ended();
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

// Data goes into the caller's buffer as far as it has room, the rest is kept. A host may start
// compression that was never agreed on, which libtelnet follows: then data is longer than what
// was received.
void TelnetLine::take_data(const uint8_t* p, size_t n) {
    const size_t fits = std::min(n, data_room_ - data_size_);
    std::memcpy(data_ + data_size_, p, fits);
    data_size_ += fits;
    if (fits < n) unread_.insert(unread_.end(), p + fits, p + n);
}

// One read of the connection at most, so that a host sending nothing but protocol does not
// keep the program from its main loop; none while the replies to the host back up.
size_t TelnetLine::read(uint8_t* buf, size_t n) {
    data_ = buf;
    data_size_ = 0;
    data_room_ = n;
    if (unread_pos_ < unread_.size()) {
        const size_t k = std::min(n, unread_.size() - unread_pos_);
        std::memcpy(buf, &unread_[unread_pos_], k);
        data_size_ = k;
        unread_pos_ += k;
        if (unread_pos_ == unread_.size()) {
            unread_.clear();
            unread_pos_ = 0;
        }
    }
    if (data_size_ < n && unread_.empty() && wants_input() && !tcp_.hung_up()) {
        const size_t got = tcp_.read(raw_.data(), std::min(n - data_size_, raw_.size()));
        subnegotiations_.feed(raw_.data(), got, [this](const uint8_t* p, size_t k) {
            telnet_recv(telnet_, reinterpret_cast<const char*>(p), k);
        });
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

void TelnetLine::tick(uint64_t) {
    push_out();
}

}  // namespace kestrel
