#pragma once
// The packed key message area of the setup record, as the line editor and the playback see it:
// byte 0 is NUL, then entries of a tag (never 0), a text and a NUL. Entries 1 to 8 are the
// messages of F1 to F8, entries 9 onward the history of typed lines, most recent first; after
// the last NUL the area holds blanks. Every insertion moves the later bytes of the area up,
// every removal moves them down and blanks the bytes freed at the end.

#include <cstdint>

#include "core/setup_record.h"

namespace kestrel {

class KeyArea {
  public:
    static constexpr int kSize = SetupRecord::kKeyMessageAreaSize;
    static constexpr int kKeyCount = 8;
    static constexpr int kFirstHistoryEntry = kKeyCount + 1;

    explicit KeyArea(SetupRecord& record)
        : bytes_(record.key_message_area()), next_tag_(record[Field::next_tag]) {}

    uint8_t operator[](int pos) const { return bytes_[pos]; }
    void set(int pos, uint8_t ch) { bytes_[pos] = ch; }

    // The tag position of entry n (1 = F1's message): just after the n-th NUL from byte 0.
    int entry(int n) const;
    int first_history() const { return entry(kFirstHistoryEntry); }
    // The NUL that ends the entry whose tag is at `tag_pos`.
    int text_end(int tag_pos) const;
    int last_nul() const;
    bool is_last_entry(int tag_pos) const { return text_end(tag_pos) == last_nul(); }
    bool full() const { return last_nul() == kSize - 1; }

    // History entries in order, wrapping at both ends.
    int next_history(int tag_pos) const;
    int previous_history(int tag_pos) const;
    // The first history entry with this tag, -1 when there is none.
    int find_history(uint8_t tag) const;

    // False, and nothing changed, when the area has no room.
    bool insert(int pos, uint8_t ch);
    // A new empty entry at `pos` taking its tag from next_tag.
    bool insert_entry(int pos);
    void remove(int pos, int count);

    // The value of next_tag, which then moves on, skipping 0.
    uint8_t take_tag();

  private:
    uint8_t* bytes_;
    uint8_t& next_tag_;
};

}  // namespace kestrel
