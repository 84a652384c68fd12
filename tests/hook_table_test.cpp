// The routine codes that hook slots hold, in memory and in the setup file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/routine.h"

namespace kestrel {
namespace {

// The codes as the setup file has them.
const struct {
    // Names and codes are written out here, independent of kRoutines, so that a changed code fails
    // the test instead of silently giving existing setup files another meaning.
    const char* name;
    uint16_t code;
} kFileCodes[] = {
    {"no_op", 0x02D8},
    {"idle_key", 0x046D},
    {"idle_gate", 0x035B},
    {"no_ack_abort", 0x0206},
    {"console_display", 0x22A1},
    {"visible_display", 0x0720},
    {"printer_copy_out", 0x07EE},
    {"echo_back", 0x07BF},
    {"tek_display", 0x022E},
    {"recording_store", 0x168F},
    {"ctrl_filter", 0x03CD},
    {"ack_watch", 0x02D9},
    {"waiting_gate", 0x0366},
    {"closed_gate", 0x0360},
    {"prompt_watch", 0x0395},
    {"command_source", 0x03DA},
    {"start_protocol", 0x03F1},
    {"terminate_source", 0x0433},
    {"await_quiet_line", 0x044A},
    {"report_completion", 0x045A},
    {"end_send", 0x0CB5},
    {"get_file_byte", 0x0C2E},
    {"ascii_receive", 0x103E},
    {"xmodem_send_start", 0x0B17},
    {"xmodem_send_source", 0x0B33},
    {"xmodem_first_retry", 0x0B8C},
    {"xmodem_retry", 0x0B94},
    {"xmodem_await_block", 0x0F14},
    {"xmodem_block_number", 0x0F5D},
    {"xmodem_block_complement", 0x0F6F},
    {"xmodem_block_data", 0x0F81},
    {"xmodem_nak", 0x0FDA},
    {"hex_send_source", 0x09F8},
    {"hex_retry", 0x0A5F},
    {"await_quiet_send", 0x10FF},
    {"hex_await_colon", 0x0DEC},
    {"hex_length_first", 0x0DF7},
    {"hex_length_second", 0x0E0C},
    {"hex_record_chars", 0x0E2E},
    {"key_playback", 0x041B},
    {"match_string", 0x1201},
    {"search_failed", 0x1250},
};

TEST(HookTable, EveryCodeNamesExactlyOneRoutine) {
    // Equal sizes close the gap that the second loop leaves: it finds every listed code in the
    // program, but would not notice a routine that is absent from the list.
    ASSERT_EQ(std::size(kRoutines), std::size(kFileCodes));
    std::set<uint16_t> codes;
    std::set<std::string> names;
    for (const RoutineInfo& r : kRoutines) {
        // insert() reports false for a value already in the set, so a code or a name used twice
        // fails at its second routine.
        EXPECT_TRUE(codes.insert(static_cast<uint16_t>(r.routine)).second) << r.name;
        EXPECT_TRUE(names.insert(std::string(r.name)).second) << r.name;
    }
    for (const auto& f : kFileCodes) {
        SCOPED_TRACE(f.name);
        // Checked before the cast, so that routine_name() is asked only about codes that belong to
        // a routine.
        ASSERT_TRUE(is_routine_code(f.code));
        EXPECT_EQ(routine_name(static_cast<Routine>(f.code)), f.name);
    }
    // A slot of the file is 0 while it was never used, and 0 is no routine.
    EXPECT_FALSE(is_routine_code(0));
    // The largest 16-bit value, at the other end of the range from 0, must be refused as well.
    EXPECT_FALSE(is_routine_code(0xFFFF));
}

}  // namespace
}  // namespace kestrel
