// The decoder of the user's terminal on any bytes with any timing. The first byte sets the
// crosshair mode; afterwards a byte FEh followed by n lets n milliseconds pass (and expires an
// unfinished sequence when its time is up) instead of being fed. Checked: every key code that
// comes out is one the program knows (ASCII, the mark of an ESC key typed alone, or a crosshair
// code while that mode is on) or one of kestrel's own keys, which the front end takes, and a
// decoder fed in pieces at the same times gives the same keys as one fed in a single call.
#include <string>

#include "fuzz_check.h"
#include "ui/key_table.h"
#include "ui/tty/key_decoder.h"

namespace {

using kestrel::KeyDecoder;

bool crosshair_code(uint8_t k) {
    const uint8_t base = k & ~0x40;
    return (base >= 0xA5 && base <= 0xA9) || (base >= 0xB1 && base <= 0xB9);
}

void expire_due(KeyDecoder& decoder, uint64_t now, std::string& keys) {
    if (decoder.deadline_us() <= now) decoder.expire(now, keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool crosshair = data[0] & 1;
    KeyDecoder whole, bytewise;
    whole.set_crosshair(crosshair);
    bytewise.set_crosshair(crosshair);
    std::string keys_whole, keys_bytewise;
    uint64_t now = 1000000;
    size_t i = 1;
    while (i < size) {
        if (data[i] == 0xFE && i + 1 < size) {
            now += data[i + 1] * 1000ull;
            expire_due(whole, now, keys_whole);
            expire_due(bytewise, now, keys_bytewise);
            i += 2;
            continue;
        }
        size_t j = i;
        while (j < size && data[j] != 0xFE)
            ++j;
        whole.feed(data + i, j - i, now, keys_whole);
        for (size_t k = i; k < j; ++k)
            bytewise.feed(data[k], now, keys_bytewise);
        i = j;
        if (i + 1 == size) ++i;  // a last FEh without its count
    }
    FUZZ_CHECK(keys_whole == keys_bytewise);

    now += KeyDecoder::kEscTimeoutUs + 1;
    expire_due(whole, now, keys_whole);
    for (char c : keys_whole) {
        const uint8_t k = static_cast<uint8_t>(c);
        FUZZ_CHECK(k < 0x80 || c == KeyDecoder::kEscAlone || kestrel::own_key_of(c) ||
                   (crosshair && crosshair_code(k)));
    }
    return 0;
}
