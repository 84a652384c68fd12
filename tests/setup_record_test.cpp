// The setup record's layout: every field at its offset with its size and built-in value, and
// the key message area's check.
#include <gtest/gtest.h>

#include <string>

#include "core/setup_record.h"

namespace kestrel {
namespace {

// Gives a 16-bit value as the record stores it, low byte first: word(0x0144) is the byte 0x44
// followed by 0x01.
std::string word(uint16_t w) {
    return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}
// A hook is stored as its routine's 16-bit number, so the enumerator's value gives the expected
// bytes.
std::string word(Routine r) {
    return word(static_cast<uint16_t>(r));
}
// A zero still yields a string of size 1, so byte(0) moves the running offset in the layout test
// on by one.
std::string byte(uint8_t b) {
    return std::string(1, static_cast<char>(b));
}

// A leading NUL and nine pairs of tag and NUL make 1 + 9 * 2 = 19 bytes, and blanks fill the other
// 1000. The total must stay 1019, because the area starts at 0x002 and the next field at 0x3FD,
// which is 2 + 1019.
std::string built_in_key_messages() {
    std::string area(1, '\0');
    for (int tag = 1; tag <= 9; ++tag) {
        area += static_cast<char>(tag);
        area += '\0';
    }
    return area + std::string(1019 - area.size(), ' ');
}

// Entry i holds i, so each code from 0 to 31 maps to itself. The 32 bytes from 0x45D end at 0x47D,
// the size of the record.
std::string identity_filter() {
    std::string t;
    for (int i = 0; i < 32; ++i)
        t += static_cast<char>(i);
    return t;
}

// One row of the layout table. There is no separate size: the length of built_in is also the
// field's size, so a string of the wrong length shows up as a wrong offset in the row after it.
struct FieldCase {
    const char* name;
    uint16_t offset;  // as the file layout gives it
    int at;           // the accessor's offset, -1 for blocks without one
    std::string built_in;
};

// The enumerators of Field and Slot are themselves byte offsets into the record, so a cast is
// enough. The two overloads let the table treat both kinds alike.
int at(Field f) {
    return static_cast<int>(f);
}
int at(Slot s) {
    return static_cast<int>(s);
}

// Rows must stay in ascending offset order with nothing left out, because the test adds up their
// sizes as it goes. Inserting a field means moving the offset of every row below it.
const FieldCase kFields[] = {
    {"setup_format", 0x000, SetupRecord::kFormatOffset, word(0x0144)},
    {"KeyMessageArea", 0x002, SetupRecord::kKeyMessageArea, built_in_key_messages()},
    {"reserved", 0x3FD, SetupRecord::kReserved, word(0)},
    {"next_tag", 0x3FF, at(Field::next_tag), byte(0x0A)},
    {"baud_option", 0x400, at(Field::baud_option), byte(1)},
    {"baud_applied", 0x401, at(Field::baud_applied), byte(1)},
    {"echo_option", 0x402, at(Field::echo_option), byte(1)},
    {"protocol_option", 0x403, at(Field::protocol_option), byte(0)},
    {"ack_option", 0x404, at(Field::ack_option), byte(0)},
    {"rx_linefeeds_option", 0x405, at(Field::rx_linefeeds_option), byte(0)},
    {"send_linefeeds_option", 0x406, at(Field::send_linefeeds_option), byte(1)},
    {"parity_option", 0x407, at(Field::parity_option), byte(0)},
    {"stop_bits_option", 0x408, at(Field::stop_bits_option), byte(0)},
    {"strip_in_option", 0x409, at(Field::strip_in_option), byte(1)},
    {"strip_out_option", 0x40A, at(Field::strip_out_option), byte(1)},
    {"upper_in_option", 0x40B, at(Field::upper_in_option), byte(1)},
    {"upper_out_option", 0x40C, at(Field::upper_out_option), byte(1)},
    {"ctrl_visible_option", 0x40D, at(Field::ctrl_visible_option), byte(1)},
    {"filter_option", 0x40E, at(Field::filter_option), byte(1)},
    {"port_option", 0x40F, at(Field::port_option), byte(1)},
    {"f6_f8_option", 0x410, at(Field::f6_f8_option), byte(0)},
    {"hold_option", 0x411, at(Field::hold_option), byte(0)},
    {"send_source", 0x412, at(Slot::send_source), word(Routine::no_op)},
    {"receive_sink", 0x414, at(Slot::receive_sink), word(Routine::no_op)},
    {"retry_action", 0x416, at(Slot::retry_action), word(Routine::no_ack_abort)},
    {"key_source", 0x418, at(Slot::key_source), word(Routine::idle_key)},
    {"ack_wait", 0x41A, at(Slot::ack_wait), word(Routine::no_op)},
    {"rx_filter", 0x41C, at(Slot::rx_filter), word(Routine::no_op)},
    {"printer_copy", 0x41E, at(Slot::printer_copy), word(Routine::no_op)},
    {"prompt_wait", 0x420, at(Slot::prompt_wait), word(Routine::no_op)},
    {"record_text", 0x422, at(Slot::record_text), word(Routine::recording_store)},
    {"send_gate", 0x424, at(Slot::send_gate), word(Routine::idle_gate)},
    {"saved_send_source", 0x426, at(Slot::saved_send_source), word(0)},
    {"saved_receive_sink", 0x428, at(Slot::saved_receive_sink), word(0)},
    {"ack_enabled", 0x42A, at(Field::ack_enabled), byte(1)},
    {"send_linefeeds", 0x42B, at(Field::send_linefeeds), byte(0)},
    {"prompt_pacing", 0x42C, at(Field::prompt_pacing), byte(0)},
    {"protocol_send", 0x42D, at(Slot::protocol_send), word(Routine::get_file_byte)},
    {"protocol_receive", 0x42F, at(Slot::protocol_receive), word(Routine::ascii_receive)},
    {"display", 0x431, at(Slot::display), word(Routine::console_display)},
    {"saved_display", 0x433, at(Slot::saved_display), word(Routine::console_display)},
    {"local_echo", 0x435, at(Slot::local_echo), word(Routine::no_op)},
    {"special_echo", 0x437, at(Slot::special_echo), word(Routine::no_op)},
    {"string_match", 0x439, at(Slot::string_match), word(Routine::no_op)},
    {"send_fault", 0x43B, at(Slot::send_fault), word(Routine::no_ack_abort)},
    {"receive_fault", 0x43D, at(Slot::receive_fault), word(Routine::no_ack_abort)},
    {"filter_choice", 0x43F, at(Slot::filter_choice), word(Routine::no_op)},
    {"break_port", 0x441, SetupRecord::kBreakPort, word(0x003E)},
    {"protocol", 0x443, at(Field::protocol), byte(0)},
    {"ack_char", 0x444, at(Field::ack_char), byte(0x0D)},
    {"send_linefeeds_now", 0x445, at(Field::send_linefeeds_now), byte(0)},
    {"rx_linefeeds", 0x446, at(Field::rx_linefeeds), byte(1)},
    {"echo_mode", 0x447, at(Field::echo_mode), byte(0)},
    {"ctrl_visible", 0x448, at(Field::ctrl_visible), byte(0)},
    {"hold_4010", 0x449, at(Field::hold_4010), byte(0)},
    {"hold_vt52", 0x44A, at(Field::hold_vt52), byte(0)},
    {"deferred_send_source", 0x44B, at(Slot::deferred_send_source), word(0)},
    {"SerialConfig", 0x44D, SetupRecord::kSerialConfig, std::string(16, '\0')},
    {"FilterTable", 0x45D, SetupRecord::kFilterTable, identity_filter()},
};

TEST(SetupRecord, EveryFieldAtItsOffsetWithItsBuiltInValue) {
    const SetupRecord rec;
    // Where the next row has to start, taken from the rows already passed: KeyMessageArea at 0x002
    // with 1019 bytes makes it 0x3FD for the reserved word.
    uint16_t expected_offset = 0;
    for (const FieldCase& f : kFields) {
        SCOPED_TRACE(f.name);
        // The fields follow one another without gaps.
        EXPECT_EQ(f.offset, expected_offset);
        // Ties the accessor used by the program to the offset written out in the table, so moving
        // an enumerator alone fails here.
        EXPECT_EQ(f.at, f.offset);
        // Built from a pointer and a length because the stored bytes contain NULs, at which a
        // plain C string would stop.
        const std::string stored(reinterpret_cast<const char*>(rec.data()) + f.offset,
                                 f.built_in.size());
        EXPECT_EQ(stored, f.built_in);
        expected_offset = static_cast<uint16_t>(f.offset + f.built_in.size());
    }
    // The last row has to end exactly at the record's end, so a field appended to the record
    // without a row here is noticed.
    EXPECT_EQ(expected_offset, SetupRecord::kSize);
    EXPECT_EQ(SetupRecord::kSize, 0x047D);
}

TEST(SetupRecord, EverySlotIsListedOnceAndResetRestoresTheBuiltInImage) {
    SetupRecord rec;
    // An untouched record serves as the reference image for the comparison after reset().
    const SetupRecord built_in;
    // No slot has tek_display as its built-in routine, so a listed slot that reset() missed would
    // still differ from the reference.
    for (Slot s : kAllSlots)
        rec.set_hook(s, Routine::tek_display);
    // The hooks do not cover the rest of the record, so one byte is also spoiled in an option
    // field, the filter table and the key message area. Each new value differs from the built-in
    // one; byte 5 of the area, for instance, held tag 3.
    rec[Field::baud_option] = 7;
    rec.filter_table()[0] = 0x41;
    rec.key_message_area()[5] = 'x';
    rec.reset();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()), SetupRecord::kSize),
              std::string(reinterpret_cast<const char*>(built_in.data()), SetupRecord::kSize));
}

TEST(SetupRecord, KeyMessageAreaCheck) {
    // The areas contain NULs, so each string is given its length explicitly. The escapes are
    // octal: \10, \11 and \12 are tags 8, 9 and 10. Eight entries are enough to be intact, seven
    // are not.
    struct Case {
        const char* what;
        std::string area;  // the start of the area; the rest is blanks
        bool intact;
    } cases[] = {
        {"built-in", std::string("\0\1\0\2\0\3\0\4\0\5\0\6\0\7\0\10\0\11\0", 19), true},
        {"messages and history with text",
         std::string("\0\1ab\0\2\0\3\0\4\0\5\0\6\0\7\0\10~p\0\11hist\0\12old\0", 32), true},
        {"no history entry", std::string("\0\1\0\2\0\3\0\4\0\5\0\6\0\7\0\10\0", 17), true},
        {"seven messages", std::string("\0\1\0\2\0\3\0\4\0\5\0\6\0\7\0", 15), false},
        {"first byte not NUL", std::string("\1\1\0\2\0\3\0\4\0\5\0\6\0\7\0\10\0\11\0", 19), false},
        {"a tag of 0", std::string("\0\1\0\0\0\3\0\4\0\5\0\6\0\7\0\10\0\11\0\12\0", 21), false},
        {"no NUL after the first", std::string("\0", 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupRecord rec;
        uint8_t* area = rec.key_message_area();
        // A new record already holds nine valid entries. Without blanking them first, the
        // seven-message case would be followed by the built-in tags 8 and 9 and would pass as
        // intact.
        std::fill(area, area + SetupRecord::kKeyMessageAreaSize, ' ');
        std::copy(c.area.begin(), c.area.end(), area);
        EXPECT_EQ(rec.key_messages_intact(), c.intact);
    }
    // An area full to its last byte.
    SetupRecord full;
    uint8_t* area = full.key_message_area();
    std::fill(area, area + SetupRecord::kKeyMessageAreaSize, 'x');
    // Entries with tags 1 to 10 start at 0, 100 and so on up to 900, with text filling the space
    // between them.
    for (int i = 0; i < 10; ++i)
        area[i * 100] = 0, area[i * 100 + 1] = static_cast<uint8_t>(i + 1);
    // Ends the tenth entry on the very last byte, so the check has to accept a closing NUL that
    // has nothing after it inside the area.
    area[SetupRecord::kKeyMessageAreaSize - 1] = 0;
    EXPECT_TRUE(full.key_messages_intact());
}

}  // namespace
}  // namespace kestrel
