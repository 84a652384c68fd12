// The messages between kestrel and its page: the picture's lines packed and unpacked again,
// what a frame of text costs, malformed rows left alone, and the page's messages as read.
#include "ui/web/web_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/video_memory.h"

namespace kestrel {
namespace {

// Unpacking is told how many bytes to produce and reports how many packed bytes it used. Both must
// come out even: the data equal and nothing of the packed string left over.
TEST(WebWire, PackBitsGivesBackWhatItPacked) {
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {7},
        std::vector<uint8_t>(80, 0),
        std::vector<uint8_t>(300, 0xFF),  // runs longer than one count
        {1, 2, 3, 4, 5},
        {1, 1, 2, 3, 3, 3, 4, 0, 0, 0, 0, 9},
        [] {
            // Neighbouring bytes differ by 37 or 38 modulo 256, so there is no run at all: 74 at
            // index 2 is followed by 112 at index 3. That forces literal stretches longer than one
            // count can cover.
            std::vector<uint8_t> v(400);
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = static_cast<uint8_t>(i * 37 + i / 3);
            return v;
        }(),
    };
    for (const std::vector<uint8_t>& data : cases) {
        SCOPED_TRACE(data.size());
        std::string packed;
        pack_bits(data.data(), data.size(), packed);
        std::vector<uint8_t> out(data.size());
        size_t used = 0;
        ASSERT_TRUE(unpack_bits(packed, out.data(), out.size(), used));
        EXPECT_EQ(used, packed.size());
        EXPECT_EQ(out, data);
    }
    std::string blank;
    const std::vector<uint8_t> line(80, 0);
    pack_bits(line.data(), line.size(), blank);
    // A blank line of 80 bytes is a single run: one count and one value.
    EXPECT_LE(blank.size(), 2u);
}

ScreenPicture picture_of(const Screen& screen) {
    static const VideoMemory no_plane;
    ScreenPicture picture;
    compose_screen_picture(screen, nullptr, no_plane, false, picture);
    return picture;
}

// The page applies the changed lines to what it had and has the new picture; a line of text
// typed costs a few hundred bytes.
TEST(WebWire, ChangedRowsTakeThePageToTheNewPicture) {
    Screen screen;
    for (int col = 0; col < 60; ++col)
        screen.cell(3, col).ch = static_cast<uint8_t>('A' + col % 26);
    const ScreenPicture before = picture_of(screen);
    const char text[] = "$ ls -l /usr/share/doc";
    for (int col = 0; text[col]; ++col)
        screen.cell(10, col).ch = static_cast<uint8_t>(text[col]);
    const ScreenPicture typed = picture_of(screen);
    // Only the nine lines of text row 10 differ. Unpacked they are 9 times 80, or 720 bytes, so
    // staying under 400 needs the packing as well as the choice of lines.
    EXPECT_LT(rows_message(typed, changed_lines(typed, before)).size(), 400u);
    // A second change, in row 3, leaves unchanged lines between the two, so the next message has
    // to carry separate groups of lines.
    screen.cell(3, 5).ch = 'z';
    const ScreenPicture after = picture_of(screen);

    const std::string message = rows_message(after, changed_lines(after, before));
    ScreenPicture page = before;
    ASSERT_TRUE(apply_rows_message(message, page));
    EXPECT_EQ(page, after);

    // A whole-screen message must not depend on what the page had, so it is applied to a blank
    // picture.
    ScreenPicture fresh;
    ASSERT_TRUE(apply_rows_message(whole_screen_message(after), fresh));
    EXPECT_EQ(fresh, after);
    EXPECT_TRUE(rows_message(after, changed_lines(after, after)).empty());
}

TEST(WebWire, MalformedRowsLeaveThePictureAsItWas) {
    Screen screen;
    screen.cell(0, 0).ch = 'X';
    const std::string whole = whole_screen_message(picture_of(screen));
    const std::vector<std::string> cases = {
        "",
        std::string(1, '\x03'),                      // not rows
        std::string("\x02\x00", 2),                  // a run without its count
        std::string("\x02\x00\x00", 3),              // no lines
        std::string("\x02\xE0\x02\xFF\x00", 5),      // past line 224
        std::string("\x02\x00\x01\x80", 4),          // 128 is no count
        whole.substr(0, whole.size() - 1),           // cut short
        whole + std::string("\x00\x01\xB1\x00", 4),  // a good run after: all or nothing
    };
    ScreenPicture page;
    // One byte is set so that the picture is not blank; otherwise a message that wrongly cleared
    // it would go unnoticed.
    page.bits[5] = 0x5A;
    const ScreenPicture kept = page;
    // Stops before the last case, which is well formed and is applied after the loop.
    for (size_t i = 0; i + 1 < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(apply_rows_message(cases[i], page));
        EXPECT_EQ(page, kept);
    }
    EXPECT_TRUE(apply_rows_message(cases.back(), page));
}

TEST(WebWire, PageMessagesAreKeysOrPastesAndNothingElse) {
    // A key message is K with the modifiers, a tab, the code, a tab and the key. For a message
    // that must be refused, the fields after "read" are not looked at.
    struct Case {
        std::string message;
        bool read;
        PageMessage::Kind kind;
        int mods;
        std::string code, key;
    } cases[] = {
        {"K0\tKeyA\ta", true, PageMessage::Kind::Key, 0, "KeyA", "a"},
        {"K5\tDigit2\t@", true, PageMessage::Kind::Key, 5, "Digit2", "@"},
        {"K0\t\tEnter", true, PageMessage::Kind::Key, 0, "", "Enter"},
        {"K0\tTab\t\t", true, PageMessage::Kind::Key, 0, "Tab", "\t"},  // the key is the rest
        {"Pecho hi\r\n", true, PageMessage::Kind::Paste, 0, "", ""},
        {"K16\tKeyA\ta", false, {}, 0, "", ""},
        {"K-1\tKeyA\ta", false, {}, 0, "", ""},
        {"Kx\tKeyA\ta", false, {}, 0, "", ""},
        {"K0\tKeyA", false, {}, 0, "", ""},
        {"R80x25", false, {}, 0, "", ""},
        {"", false, {}, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::optional<PageMessage> m = read_page_message(c.message);
        ASSERT_EQ(m.has_value(), c.read);
        if (!m) continue;
        EXPECT_EQ(m->kind, c.kind);
        // For a paste the text is all that follows the P, line ends unchanged.
        if (m->kind == PageMessage::Kind::Paste) {
            EXPECT_EQ(m->text, c.message.substr(1));
            continue;
        }
        EXPECT_EQ(m->key.mods, c.mods);
        EXPECT_EQ(m->key.code, c.code);
        EXPECT_EQ(m->key.key, c.key);
    }
}

}  // namespace
}  // namespace kestrel
