/*
 * Finds, inserts and removes entries by scanning for NULs, with no stored index or length. The
 * last NUL marks the end of the used part: wrapping and room checks rest on it, so edits must
 * leave only blanks behind it.
 */
#include "keys/key_area.h"

#include <cstring>

namespace kestrel {

namespace {
constexpr uint8_t kBlank = 0x20;
}  // namespace

int KeyArea::entry(int n) const {
    int pos = 0;
    // Byte 0 counts as the first NUL, so entry 1 is at position 1.
    for (int nuls = 1; nuls < n && pos + 1 < kSize; ++pos)
        if (bytes_[pos + 1] == 0) ++nuls;
    return pos + 1;
}

int KeyArea::text_end(int tag_pos) const {
    const void* nul = std::memchr(bytes_ + tag_pos + 1, 0, kSize - tag_pos - 1);
    return nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - bytes_) : last_nul();
}

int KeyArea::last_nul() const {
    int pos = kSize - 1;
    while (pos > 0 && bytes_[pos] != 0)
        --pos;
    return pos;
}

int KeyArea::next_history(int tag_pos) const {
    const int after = text_end(tag_pos) + 1;
    return after > last_nul() ? first_history() : after;
}

int KeyArea::previous_history(int tag_pos) const {
    const int first = first_history();
    if (tag_pos == first) {
        int pos = first;
        for (int end = last_nul(); text_end(pos) != end;)
            pos = text_end(pos) + 1;
        return pos;
    }
    // The walk runs forward from the first entry, so tag_pos must be a history entry's tag or the
    // loop never meets it.
    int pos = first;
    while (text_end(pos) + 1 != tag_pos)
        pos = text_end(pos) + 1;
    return pos;
}

int KeyArea::find_history(uint8_t tag) const {
    const int end = last_nul();
    for (int pos = first_history(); pos < end; pos = text_end(pos) + 1)
        if (bytes_[pos] == tag) return pos;
    return -1;
}

bool KeyArea::insert(int pos, uint8_t ch) {
    const int end = last_nul();
    if (end == kSize - 1) return false;
    std::memmove(bytes_ + pos + 1, bytes_ + pos, static_cast<size_t>(end - pos + 1));
    bytes_[pos] = ch;
    return true;
}

bool KeyArea::insert_entry(int pos) {
    // Checking room for both bytes first means a refusal uses up no tag.
    if (last_nul() > kSize - 3) return false;
    insert(pos, 0);
    insert(pos, take_tag());
    return true;
}

void KeyArea::remove(int pos, int count) {
    const int end = last_nul();
    std::memmove(bytes_ + pos, bytes_ + pos + count, static_cast<size_t>(end + 1 - pos - count));
    // With end 20, pos 5 and count 3, bytes 8 to 20 move to 5 and 18 to 20 turn blank; a NUL left
    // there would mislead last_nul().
    std::memset(bytes_ + end + 1 - count, kBlank, static_cast<size_t>(count));
}

uint8_t KeyArea::take_tag() {
    const uint8_t tag = next_tag_ != 0 ? next_tag_ : 1;
    next_tag_ = tag == 0xFF ? 1 : static_cast<uint8_t>(tag + 1);
    return tag;
}

}  // namespace kestrel
