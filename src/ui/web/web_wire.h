#pragma once
// The messages between kestrel and the page of --ui web, over one WebSocket.
//
// kestrel to the page, each a binary message whose first byte names it:
//   01 hello      version (1), read-only (0 or 1), then the colours lit, dark and dim as
//                 R G B each (9 bytes). Sent first; the whole screen follows.
//   02 rows       runs of picture lines, each: first line (0-224), line count (1-225), then the
//                 count x 80 bytes of those lines (one bit a pixel, bit 7 leftmost, lit = 1)
//                 packed as PackBits packs them: a byte n of 0-127 and n + 1 bytes as they are,
//                 or a byte n of 129-255 and one byte that stands 257 - n times. A message of
//                 rows is one frame: the page shows it whole or not at all. The whole screen is
//                 one run of all 225 lines. The cursor, in its blink phase, is in the lines.
//   03 bell       the page flashes the picture (its colours swapped) for a tenth of a second.
//   04 status     the text of the status strip, printable ASCII (the page sets it as text).
//   05 refused    the keys this page sent were refused: it is read-only.
//
// The page to kestrel, each a text message whose first character names it:
//   K mods TAB code TAB key   a key pressed: mods in decimal (1 Shift, 2 Alt, 4 Ctrl,
//                             8 AltGraph), then KeyboardEvent.code and KeyboardEvent.key.
//   P text                    text pasted, typed as the window types pasted text.
// Anything else is ignored. Nothing of a message names a file or reaches a command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/picture/screen_colour.h"
#include "ui/picture/screen_picture.h"

namespace kestrel {

enum class WireType : uint8_t {
    Hello = 1,
    Rows = 2,
    Bell = 3,
    Status = 4,
    Refused = 5,
};

// The lines of `picture` that `lines` names, as a message of rows (empty when none).
std::string rows_message(const ScreenPicture& picture, const PictureLines& lines);
// The whole picture as a message of rows.
std::string whole_screen_message(const ScreenPicture& picture);
std::string hello_message(const FramePalette& palette, bool read_only);
std::string status_message(std::string_view text);
std::string one_byte_message(WireType type);

// Applies a message of rows to `picture`; false (and `picture` unchanged) when it is not a
// well-formed one.
bool apply_rows_message(std::string_view message, ScreenPicture& picture);

// PackBits, as the rows are packed.
void pack_bits(const uint8_t* data, size_t size, std::string& out);
// Unpacks into exactly `size` bytes; false when `packed` does not give exactly that many.
bool unpack_bits(std::string_view packed, uint8_t* out, size_t size, size_t& used);

// A message of the page, as read.
struct PageKey {
    int mods = 0;
    std::string code;
    std::string key;
};
enum PageModifier : int { kPageShift = 1, kPageAlt = 2, kPageCtrl = 4, kPageAltGraph = 8 };
struct PageMessage {
    enum class Kind { Key, Paste } kind = Kind::Key;
    PageKey key;
    std::string text;  // of a paste
};
std::optional<PageMessage> read_page_message(std::string_view message);

}  // namespace kestrel
