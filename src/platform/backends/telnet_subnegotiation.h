#pragma once
// Bounds the subnegotiations of a received telnet stream before libtelnet sees them. Each one
// is held until its IAC SE and handed on whole; one that grows past kMaxSize is dropped, with
// everything up to its end, where libtelnet's own overflow would let the rest leak into the
// data. Bytes outside subnegotiations pass on as they are, in pieces as large as possible.
// The subnegotiation that starts compression (COMPRESS2) is followed by compressed bytes, which
// pass on untouched until the owner says the compressed stream has ended.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrel {

class SubnegotiationFilter {
  public:
    static constexpr size_t kMaxSize = 4096;  // well below libtelnet's own limit

    // Hands the bytes on to `out(const uint8_t* p, size_t n)`.
    template <class Out>
    void feed(const uint8_t* p, size_t n, Out&& out);

    bool compressed() const { return state_ == State::Compressed; }
    void compression_ended() {
        if (state_ == State::Compressed) state_ = State::Data;
    }

  private:
    static constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
    static constexpr uint8_t kCompress2 = 86;
    enum class State : uint8_t { Data, Iac, Option, Sb, SbIac, Dropping, DroppingIac, Compressed };

    void start_subnegotiation() {
        held_[0] = kIac;
        held_[1] = kSb;
        held_size_ = 2;
        state_ = State::Sb;
    }
    bool hold(uint8_t b) {
        if (held_size_ == held_.size()) return false;
        held_[held_size_++] = b;
        return true;
    }
    // The command after an IAC: a subnegotiation to hold, or a command to hand on.
    template <class Out>
    void command(uint8_t b, Out& out) {
        if (b == kSb) {
            start_subnegotiation();
            return;
        }
        const uint8_t cmd[2] = {kIac, b};
        out(cmd, 2);
        state_ = b >= kWill && b <= kDont ? State::Option : State::Data;
    }

    State state_ = State::Data;
    std::array<uint8_t, kMaxSize> held_{};
    size_t held_size_ = 0;
};

template <class Out>
void SubnegotiationFilter::feed(const uint8_t* p, size_t n, Out&& out) {
    const uint8_t* const end = p + n;
    while (p < end) {
        switch (state_) {
            case State::Data: {
                const void* iac = std::memchr(p, kIac, static_cast<size_t>(end - p));
                const uint8_t* stop = iac ? static_cast<const uint8_t*>(iac) : end;
                if (stop > p) out(p, static_cast<size_t>(stop - p));
                p = stop;
                if (p < end) {
                    ++p;
                    state_ = State::Iac;
                }
                break;
            }
            case State::Iac:
                command(*p++, out);
                break;
            case State::Option:
                out(p++, 1);
                state_ = State::Data;
                break;
            case State::Compressed:
                out(p, static_cast<size_t>(end - p));
                p = end;
                break;
            case State::Sb: {
                const uint8_t b = *p++;
                if (!hold(b)) {
                    state_ = b == kIac ? State::DroppingIac : State::Dropping;
                    held_size_ = 0;
                } else if (b == kIac) {
                    state_ = State::SbIac;
                }
                break;
            }
            case State::SbIac: {
                const uint8_t b = *p++;
                if (b == kIac) {  // an FFh byte of the subnegotiation
                    state_ = State::Sb;
                    if (!hold(b)) {
                        state_ = State::Dropping;
                        held_size_ = 0;
                    }
                } else if (b == kSe || b == kSb) {
                    // Its end; a new one begun at once ends it as IAC SE would.
                    const uint8_t se = kSe;
                    out(held_.data(), held_size_);
                    out(&se, 1);
                    const bool compressing = held_size_ > 2 && held_[2] == kCompress2;
                    held_size_ = 0;
                    if (compressing)
                        state_ = State::Compressed;
                    else if (b == kSb)
                        start_subnegotiation();
                    else
                        state_ = State::Data;
                } else {
                    // A command inside it: libtelnet ends the subnegotiation and takes the
                    // command, and so it gets both.
                    out(held_.data(), held_size_);
                    held_size_ = 0;
                    out(&b, 1);
                    state_ = b >= kWill && b <= kDont ? State::Option : State::Data;
                }
                break;
            }
            case State::Dropping: {
                const void* iac = std::memchr(p, kIac, static_cast<size_t>(end - p));
                p = iac ? static_cast<const uint8_t*>(iac) + 1 : end;
                if (iac) state_ = State::DroppingIac;
                break;
            }
            case State::DroppingIac: {
                const uint8_t b = *p++;
                if (b == kIac)
                    state_ = State::Dropping;
                else if (b == kSe)
                    state_ = State::Data;
                else
                    command(b, out);
                break;
            }
        }
    }
}

}  // namespace kestrel
