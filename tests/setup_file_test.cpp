// The setup file: loading every layout at start-up, what start-up does with the loaded serial
// configuration, damaged files, and saving with Shift F1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "setup/setup.h"
#include "support/program_fixture.h"
#include "support/program_session.h"
#include "support/screen_search.h"

namespace kestrel::testing {
namespace {

// Base addresses of the two ports. The break port in a record is the base plus 3, so 0xEC goes
// with 0xEF.
constexpr uint16_t kZ100J1 = 0xE8;
constexpr uint16_t kZ100J2 = 0xEC;
// The literal is split after the escape because a hex escape takes in every hex digit that
// follows: written in one piece, the 1A would be read as part of the number.
const char kSaveKey[] =
    "\x1B"
    "1A";
const char kCtrlF1[] =
    "\x1B"
    "1K";

// Built from a pointer and a count, since the record holds zero bytes at which a plain C string
// would stop.
std::string bytes_of(const SetupRecord& r, size_t n = SetupRecord::kSize) {
    return std::string(reinterpret_cast<const char*>(r.data()), n);
}

// The key area alone, so that a test can tell whether the key messages were loaded apart from
// whether the options were.
std::string key_area_of(const SetupRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.key_message_area()),
                       SetupRecord::kKeyMessageAreaSize);
}

// A record as this program saves it: F1 holds "hello", other options than the built-in ones
// and a configuration for J2 at 9600 baud.
SetupRecord saved_record(uint16_t port_address = kZ100J2) {
    SetupRecord r;
    // The area opens with a zero byte; each entry is then a tag byte, its text and a zero. The
    // tags are octal: \1 to \10 are the eight messages, \11 an empty history entry and \12 (ten)
    // the entry "dir". The length 29 must be given, as the literal is full of zeros, and it must
    // change with the text.
    const std::string area("\0\1hello\0\2\0\3\0\4\0\5\0\6\0\7\0\10\0\11\0\12dir\0", 29);
    std::copy(area.begin(), area.end(), r.key_message_area());
    // One above the highest tag in the area, which is ten. The built-in record has 0x0A here, so
    // this value also shows whose keys were loaded.
    r[Field::next_tag] = 0x0B;
    r[Field::baud_option] = 6;
    r[Field::baud_applied] = 6;
    r[Field::hold_option] = 3;
    r[Field::hold_vt52] = 1;
    r[Field::hold_4010] = 1;
    r.filter_table()[1] = 'x';
    SerialConfig c;
    c.bytes[0] = 1;
    c.set_port_address(port_address);
    // Read back as baud_code(); the default line has 0x06, so the two configurations can't be
    // mistaken for one another.
    c.bytes[4] = 0x0D;
    c.bytes[6] = 0x4C;
    r.set_serial_config(c);
    // Follows the address passed in: 0xE8 gives 0xEB, and 0x2F8 gives 0x2FB.
    r.set_break_port(static_cast<uint16_t>(port_address + 3));
    return r;
}

// Puts another format word at the head of a file, low byte first, so 0x0144 is stored as 44 01.
// The file must have at least two bytes. It is taken by value, and the caller's copy keeps its own
// format.
std::string with_format(uint16_t format, std::string file) {
    file[0] = static_cast<char>(format & 0xFF);
    file[1] = static_cast<char>(format >> 8);
    return file;
}

// Expected for 0100h and also for 0145h, one above the current format: the keys are taken and the
// options stay built in.
const char kKeysTakenOverLine[] =
    "The key definitions from the current setup file have been loaded, but";
// Expected for 00FFh, just below the lowest format whose keys are still taken over in these cases.
const char kKeysLostLine[] =
    "Current file is in an old format, you must redefine your new key sequences.";

// The format word and the length together decide what is taken. With 0144h, a file cut at 0x400
// still gives its keys but no options, and one that is too long loads as if it ended with the
// record. An empty file gives the built-in record without a text.
TEST(SetupFileLoad, EveryLayout) {
    const SetupRecord saved = saved_record();
    const SetupRecord built_in;
    const std::string full = bytes_of(saved);
    struct Case {
        const char* what;
        std::string file;
        const char* text;  // the line shown before the key wait, none for the current layout
        bool keys_loaded;
        bool options_loaded;
    } cases[] = {
        {"0144h full", full, nullptr, true, true},
        {"0144h longer than the record", full + std::string(100, '\x55'), nullptr, true, true},
        {"0144h short", full.substr(0, 0x400), nullptr, true, false},
        {"empty", "", nullptr, false, false},
        {"0100h", with_format(0x0100, full), kKeysTakenOverLine, true, false},
        {"0145h", with_format(0x0145, full), kKeysTakenOverLine, true, false},
        {"00FFh", with_format(0x00FF, full), kKeysLostLine, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSession s;
        // Must be in place before run(), because the file is loaded at start-up.
        s.tm.dir.write("KSTKEY.DAT", c.file);
        // A case with a text needs one more step, ahead of the checks, to press the key that
        // start-up waits for.
        if (c.text) {
            s.tm.env.then([&] {
                EXPECT_TRUE(screen_shows(s.tm, c.text));
                EXPECT_TRUE(screen_shows(s.tm, "Press any key to continue."));
                s.tm.type("q");
            });
        }
        s.tm.env.then([&] {
            const SetupRecord& rec = s.program.record();
            // Whatever format the file had, the record in memory has the current one.
            EXPECT_EQ(rec.format(), 0x0144);
            EXPECT_EQ(key_area_of(rec), key_area_of(c.keys_loaded ? saved : built_in));
            EXPECT_EQ(rec[Field::next_tag], c.keys_loaded ? 0x0B : 0x0A);
            const SetupRecord& options = c.options_loaded ? saved : built_in;
            for (Field f : {Field::baud_option, Field::baud_applied, Field::hold_option,
                            Field::hold_vt52, Field::hold_4010})
                EXPECT_EQ(rec[f], options[f]) << static_cast<int>(f);
            EXPECT_EQ(rec.filter_table()[1], options.filter_table()[1]);
            // The line runs at the loaded rate, or at the default one on J2.
            const SerialConfig line = s.tm.machine().line_get_config();
            EXPECT_EQ(line.baud_code(), c.options_loaded ? 0x0D : 0x06);
            EXPECT_EQ(line.port_address(), kZ100J2);
            EXPECT_EQ(line.format(), 0x4C);
            EXPECT_EQ(rec.break_port(), kZ100J2 + 3);
            // The start screen follows; the key that ended the text is then typed input.
            EXPECT_TRUE(screen_shows(s.tm, "VT52/Z19/TEK4010 Emulator"));
            // The key that ended the wait isn't lost: q goes on to the host as typed input.
            // Without a text no key was typed, so nothing is sent.
            EXPECT_EQ(s.tm.sent(), c.text ? "q" : "");
        });
        // False because the program hasn't ended by itself; the read error test below is the case
        // where run() gives true.
        EXPECT_FALSE(s.run());
        // The checks stand inside the steps, so a run that stopped early would skip them without a
        // failure; this catches that.
        EXPECT_TRUE(s.tm.env.done());
    }
}

// Older layouts knew no history: their area ends after the eight messages. The messages are
// kept, and an empty history entry is added for line input.
TEST(SetupFileLoad, AnOlderLayoutWithoutHistoryKeepsItsMessages) {
    SetupRecord old_layout;
    uint8_t* area = old_layout.key_message_area();
    // Blanks over the whole area remove the history entry that a new record brings along, so the
    // area really ends after message eight.
    std::fill(area, area + SetupRecord::kKeyMessageAreaSize, ' ');
    // 25 bytes: 8 up to the end of "hello", 12 for the empty messages 2 to 7, and 5 for tag \10
    // with "bye" and its zero.
    const std::string messages("\0\1hello\0\2\0\3\0\4\0\5\0\6\0\7\0\10bye\0", 25);
    std::copy(messages.begin(), messages.end(), area);
    ProgramSession s;
    s.tm.dir.write("KSTKEY.DAT", with_format(0x0100, bytes_of(old_layout)));
    s.tm.env.then([&] {
        EXPECT_TRUE(screen_shows(s.tm, kKeysTakenOverLine));
        s.tm.type("q");
    });
    s.tm.env.then([&] {
        const std::string loaded = key_area_of(s.program.record());
        // The 25 bytes of messages, then the added entry: tag nine and a zero at once, 27 in all.
        // The next line checks that the blanks behind it are untouched.
        EXPECT_EQ(loaded.substr(0, 27), messages + std::string("\11\0", 2));
        EXPECT_EQ(loaded.substr(27), std::string(SetupRecord::kKeyMessageAreaSize - 27, ' '));
    });
    EXPECT_FALSE(s.run());
    EXPECT_TRUE(s.tm.env.done());
}

// The seed is fixed, so the bytes are the same on every run. That matters here, as a file that
// happened to start with a valid format word would be a different case.
std::string random_bytes(size_t n) {
    std::mt19937 generator(23);
    std::string bytes(n, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// A file that holds no setup record is said to be none, with what it holds, and nothing of it
// is taken. The text waits for a key, which then does its work: Ctrl F1 opens the setup screen
// and no byte of it reaches the host. A valid older layout still loads its key messages.
TEST(SetupFileLoad, AFileThatIsNoSetupFileIsSaidToBeNone) {
    const SetupRecord saved = saved_record();
    const std::string text = "#!/bin/sh\n# start the day\nuptime\n";
    std::string renamed = bytes_of(saved);
    // Overwrites exactly 16 bytes, so the size stays 1149 while the format word becomes 0x454B,
    // from K and E. The right size alone must not make a file pass as a setup file.
    renamed.replace(0, 16, "KESTREL SETUP V2");
    struct Case {
        const char* what;
        std::string file;
        std::string held;  // what the text says it holds; none for a setup file
    } cases[] = {
        {"random bytes", random_bytes(300), "it holds 300 bytes, no setup record"},
        {"text", text, "it holds 33 bytes of text"},
        {"100 KB", random_bytes(100 * 1024), "it holds 102400 bytes, no setup record"},
        {"the record's size, another format word", renamed, "it holds 1149 bytes, no setup record"},
        {"one byte", "x", "it holds 1 byte of text"},
        {"a valid older layout", with_format(0x0100, bytes_of(saved)), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSession s;
        s.tm.dir.write("KSTKEY.DAT", c.file);
        // An empty held text marks the one case that is a setup file; its keys are expected from
        // the file, the others' from the built-in record.
        const bool keys_loaded = c.held.empty();
        s.tm.env.then([&] {
            if (keys_loaded) {
                EXPECT_TRUE(screen_shows(s.tm, kKeysTakenOverLine));
            } else {
                EXPECT_TRUE(screen_shows(s.tm, "KSTKEY.DAT is not a setup file: " + c.held + "."));
                EXPECT_TRUE(
                    screen_shows(s.tm, "The built-in key definitions and communications setup"));
            }
            EXPECT_TRUE(screen_shows(s.tm, "Press any key to continue."));
            // A function key rather than a letter, because a letter would go to the host. Here the
            // key must both end the wait and open the setup screen.
            s.tm.type(kCtrlF1);
        });
        s.tm.env.then([&] {
            EXPECT_TRUE(screen_shows(s.tm, "Baud Rate:"));
            EXPECT_EQ(s.tm.sent(), "");
            const SetupRecord built_in;
            const SetupRecord& rec = s.program.record();
            EXPECT_EQ(key_area_of(rec), key_area_of(keys_loaded ? saved : built_in));
            // Everything from 0x400 to the end of the record must be built in, for the older
            // layout too, since no more than its keys is taken.
            for (uint16_t at = 0x400; at < SetupRecord::kSize; ++at) {
                // Start-up sets the port and its configuration as for a missing file.
                const bool port =
                    at == SetupRecord::kBreakPort || at == SetupRecord::kBreakPort + 1 ||
                    (at >= SetupRecord::kSerialConfig && at < SetupRecord::kSerialConfigEnd);
                if (!port) {
                    EXPECT_EQ(rec.data()[at], built_in.data()[at]) << at;
                }
            }
            EXPECT_EQ(s.tm.machine().line_get_config().baud_code(), 0x06);
            const SetupFileState& file = s.program.setup().file();
            // The outcome is also kept for later use, not just shown: KeysOnly with no held text,
            // or NotSetupFile with the same words as on the screen.
            EXPECT_EQ(file.load, keys_loaded ? SetupLoad::KeysOnly : SetupLoad::NotSetupFile);
            EXPECT_EQ(file.held, c.held);
        });
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.tm.env.done());
    }
}

// Start-up compares the loaded configuration with the one the line already has and applies it once
// if they differ. An equal one is not applied, and then there is nothing to restore at the end
// either.
TEST(SetupFileLoad, TheLoadedConfigurationIsPushedWhenItDiffers) {
    SetupRecord as_found = saved_record();
    // A session that is never run supplies the configuration a machine has before the program
    // starts, which makes the file agree with it.
    as_found.set_serial_config(ProgramSession().tm.machine().line_get_config());
    SetupRecord on_j1 = saved_record(kZ100J1);
    // The port option must name J1 as well as the address does. In the 0x2F8 case the option still
    // means J2, and start-up puts J2's own address in place of the saved one.
    on_j1[Field::port_option] = 0;
    struct Case {
        const char* what;
        SetupRecord file;
        PortId port;
        bool pushed;
        bool restore_line;
        bool restore_printer;
    } cases[] = {
        {"J2, another configuration", saved_record(), PortId::J2, true, true, false},
        {"J2, the configuration found", as_found, PortId::J2, false, false, false},
        {"J1", on_j1, PortId::J1, true, true, true},
        {"J2, saved on a Z-200", saved_record(0x2F8), PortId::J2, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSession s;
        s.tm.dir.write("KSTKEY.DAT", bytes_of(c.file));
        MemoryLine& line = s.tm.line(c.port);
        // Counted before run(), so the difference is what start-up itself applied. The list
        // already has an entry at this point, which is why back() can be checked even when nothing
        // is pushed.
        const size_t applied_before = line.applied.size();
        s.tm.env.then([&] {
            const uint16_t address = c.port == PortId::J1 ? kZ100J1 : kZ100J2;
            EXPECT_EQ(s.program.record().serial_config().port_address(), address);
            // Derived from the port in use and not from the file: the record saved with 0x2FB must
            // have 0xEF here.
            EXPECT_EQ(s.program.record().break_port(), address + 3);
            EXPECT_EQ(line.applied.size(), applied_before + (c.pushed ? 1 : 0));
            EXPECT_EQ(line.applied.back(), s.program.record().serial_config());
            EXPECT_EQ(s.program.machine_state().restore_line, c.restore_line);
            EXPECT_EQ(s.program.machine_state().restore_printer, c.restore_printer);
            EXPECT_EQ(s.program.line().user_format, 0x4C);
            // The line reads and sends on that port.
            s.tm.sent(c.port);
            s.tm.host("from host", c.port);
            s.tm.type("k");
        });
        s.tm.env.then([&] {
            EXPECT_EQ(s.tm.text(23), "from host");
            EXPECT_EQ(s.tm.sent(c.port), "k");
        });
        EXPECT_FALSE(s.run());
    }
}

class SetupFile : public ProgramTest {
  protected:
    // Sets the text after the program's name, with its leading blank as DOS passes it. It must be
    // called before run(), as the name is read at start-up.
    void command_line(std::string tail) { tm.machine().dos().set_command_tail(std::move(tail)); }
};

TEST_F(SetupFile, NoFileGivesTheBuiltInRecordAndTheDefaultLine) {
    tm.env.then([&] {
        const SetupRecord built_in;
        const SetupRecord& rec = program.record();
        EXPECT_EQ(key_area_of(rec), key_area_of(built_in));
        // Both ends are included: 0x400 to 0x411, the start of the options behind the key area.
        for (uint16_t at = 0x400; at <= 0x411; ++at)
            EXPECT_EQ(rec.data()[at], built_in.data()[at]) << at;
        const SerialConfig line = tm.machine().line_get_config();
        EXPECT_EQ(line.baud_code(), 0x06);
        EXPECT_EQ(line.format(), 0x4C);
        EXPECT_EQ(line.translations(), 0);
        EXPECT_EQ(line.port_address(), kZ100J2);
        EXPECT_FALSE(program.machine_state().restore_line);
        EXPECT_EQ(program.setup().file_name(), "KSTKEY.DAT");
    });
    EXPECT_FALSE(run());
}

TEST_F(SetupFile, TheCommandLineNamesAHostPathOfAnyLength) {
    const std::string path = tm.dir.file("SETUP.DAT");
    // The length depends on where the temporary directory lies, so the test first makes sure that
    // the path is longer than 31 characters and can prove something.
    ASSERT_GT(path.size(), 31u);
    tm.dir.write("SETUP.DAT", bytes_of(saved_record()));
    command_line(" " + path);
    tm.env.then([&] {
        EXPECT_EQ(program.setup().file_name(), path);
        EXPECT_EQ(program.record()[Field::baud_option], 6);
    });
    EXPECT_FALSE(run());
}

TEST_F(SetupFile, AnUnusableNameIsReportedAndTheDefaultsApply) {
    // Only the first blank separates the name; the second is part of it.
    tm.dir.write("KSTKEY.DAT", bytes_of(saved_record()));
    // Two blanks name the file " KSTKEY.DAT", which doesn't exist. The good file written above is
    // bait: if both blanks were skipped, it would load and the line would run at 0x0D instead of
    // 0x06.
    command_line("  KSTKEY.DAT");
    tm.env.then([&] {
        EXPECT_FALSE(program.machine_state().restore_line);
        EXPECT_EQ(tm.machine().line_get_config().baud_code(), 0x06);
        EXPECT_EQ(program.setup().file_name(), " KSTKEY.DAT");
        // The text itself, which the start screen then covers.
        EXPECT_EQ(program.setup().open_setup_file(), SetupOpen::Unusable);
        EXPECT_TRUE(screen_shows(tm, "Incorrect file name"));
    });
    EXPECT_FALSE(run());
}

TEST_F(SetupFile, AReadErrorEndsTheProgramWithTheDevicesRestored) {
    // Taken before run(), to be compared after the program has ended: the receive areas and the
    // line must be as it found them.
    const ReceiveBufferDescriptor j1 = tm.machine().receive_descriptor(PortId::J1);
    const ReceiveBufferDescriptor j2 = tm.machine().receive_descriptor(PortId::J2);
    const SerialConfig line = tm.machine().line_get_config();
    command_line(" /proc/self/mem");  // opens, but reading it fails
    EXPECT_TRUE(run());
    EXPECT_NE(status, 0);
    EXPECT_TRUE(screen_shows(tm, "ERROR in loading USER DEFINED KEYS"));
    EXPECT_EQ(tm.machine().receive_descriptor(PortId::J1), j1);
    EXPECT_EQ(tm.machine().receive_descriptor(PortId::J2), j2);
    // While it runs, the program has room for more than this (the flow control test has 513 bytes
    // waiting), so 256 shows that the machine's own area is back.
    EXPECT_EQ(tm.machine().port(PortId::J2).capacity(), 256u);
    EXPECT_EQ(tm.machine().line_get_config(), line);
    EXPECT_FALSE(tm.machine().console().screen().wrap);
    EXPECT_FALSE(tm.machine().console().screen().line25_enabled);
}

TEST_F(SetupFile, PrinterCopySavedOnStartsOnWithoutItsIndicator) {
    SetupRecord r = saved_record();
    // A routine that belongs in its slot is taken from the file and works from the first byte: the
    // host's abc is printed although nobody switched the copy on in this run.
    r.set_hook(Slot::printer_copy, Routine::printer_copy_out);
    tm.dir.write("KSTKEY.DAT", bytes_of(r));
    then_host("abc");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.printer.printed, "abc");
    EXPECT_EQ(tm.row(24).find("Printer"), std::string::npos);
}

// The hooks in a file are plain numbers, so start-up must check them before one is called. The
// file mixes codes of no routine, a real routine in a wrong slot and one valid pair, along with an
// option out of range and a ruined key area.
TEST_F(SetupFile, RoutinesThatDoNotBelongInTheirSlotsNeverRun) {
    SetupRecord r = saved_record();
    r.set_hook_code(Slot::printer_copy, 0x1234);
    r.set_hook(Slot::filter_choice, Routine::no_ack_abort);
    r.set_hook_code(Slot::retry_action, 0xBEEF);
    r.set_hook_code(Slot::saved_receive_sink, 0x0001);
    // The valid pair. It must survive, which shows that bad slots are put right one by one and the
    // hooks are not all reset together.
    r.set_hook(Slot::deferred_send_source, Routine::hex_send_source);
    r[Field::parity_option] = 9;
    // A key message area without its entries.
    std::fill(r.key_message_area(), r.key_message_area() + SetupRecord::kKeyMessageAreaSize, 'A');
    r[Field::next_tag] = 0;
    tm.dir.write("KSTKEY.DAT", bytes_of(r));
    // Sends text through the receive path, so a bad filter or printer hook that had stayed would
    // be called.
    then_host("x\x01y");
    tm.env.then([&] {
        const SetupRecord& rec = program.record();
        EXPECT_EQ(rec.hook(Slot::printer_copy), Routine::no_op);
        EXPECT_EQ(rec.hook(Slot::filter_choice), Routine::no_op);
        EXPECT_EQ(rec.hook(Slot::rx_filter), Routine::no_op);
        EXPECT_EQ(rec.hook(Slot::retry_action), Routine::no_ack_abort);
        EXPECT_EQ(rec.hook_code(Slot::saved_receive_sink), 0);
        EXPECT_EQ(rec.hook(Slot::deferred_send_source), Routine::hex_send_source);
        EXPECT_EQ(rec[Field::parity_option], 0);
        // Without its zeros and tags the area can't be divided into entries, so it is replaced as
        // a whole, and the next tag goes back to 0x0A with it.
        EXPECT_EQ(key_area_of(rec), key_area_of(SetupRecord()));
        EXPECT_EQ(rec[Field::next_tag], 0x0A);
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.printer.printed, "");
    EXPECT_EQ(tm.text(23), "xy");
    EXPECT_FALSE(screen_shows(tm, "External Computer did not acknowledge"));
}

// A routine of the table in a slot where the program never stores it (the parked slots
// included) becomes the slot's built-in routine; one that the program does store there stays.
// (The slots that the restart derives again are set right whatever the file held.)
TEST_F(SetupFile, EachSlotKeepsOnlyTheRoutinesTheProgramStoresThere) {
    struct Case {
        Slot slot;
        Routine stored;
        bool kept;
    };
    const Case cases[] = {
        {Slot::retry_action, Routine::console_display, false},
        {Slot::saved_send_source, Routine::ascii_receive, false},
        {Slot::saved_receive_sink, Routine::xmodem_await_block, true},
        {Slot::deferred_send_source, Routine::key_playback, false},
    };
    SetupRecord r = saved_record();
    for (const Case& c : cases)
        r.set_hook(c.slot, c.stored);
    tm.dir.write("KSTKEY.DAT", bytes_of(r));
    tm.env.then([&] {
        const SetupRecord built_in;
        // Compared as codes and not as routines, because a built-in value may be 0, as it is for
        // the saved receive sink.
        for (const Case& c : cases)
            EXPECT_EQ(program.record().hook_code(c.slot),
                      c.kept ? static_cast<uint16_t>(c.stored) : built_in.hook_code(c.slot))
                << routine_name(c.stored);
    });
    EXPECT_FALSE(run());
}

TEST_F(SetupFile, SaveWritesTheWholeRecordAndTwoSavesAreIdentical) {
    then_type(kSaveKey);
    tm.env.then([&] {
        EXPECT_EQ(tm.text(10), "Definable Key definitions and Communications Setup to be saved in");
        EXPECT_EQ(tm.text(11), "KSTKEY.DAT - Confirm (Y or N):");
        tm.type("y");
    });
    // Declared outside the steps because one step fills it and the comparison after run() still
    // needs it.
    std::string first;
    tm.env.then([&] {
        first = tm.dir.read("KSTKEY.DAT");
        // The whole record, 0x47D bytes. A failed ASSERT leaves just this step, so the second save
        // would then not be typed.
        ASSERT_EQ(first.size(), 1149u);
        EXPECT_EQ(first.substr(0, 2), "\x44\x01");
        EXPECT_EQ(first, bytes_of(program.record()));
        EXPECT_TRUE(screen_shows(tm, "Shifted F1      Saves Defined Keys"));  // pop-up closed
        tm.type(kSaveKey);
        tm.type("Y");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.dir.read("KSTKEY.DAT"), first);
}

// The key messages may hold passwords: a setup file that Shift F1 creates is its owner's alone,
// whatever the umask; one that exists keeps the mode its owner gave it.
TEST(SetupFileSave, ANewFileIsTheOwnersAloneAndAnOldOneKeepsItsMode) {
    struct Case {
        mode_t umask;
        int existing_mode;  // -1: no file yet
        mode_t mode;
    } cases[] = {{022, -1, 0600}, {0, -1, 0600}, {0, 0644, 0644}, {077, 0640, 0640}};
    // The umask belongs to the whole process, so the old one is kept and put back at the end for
    // the tests that follow.
    const mode_t saved_umask = umask(0);
    for (const Case& c : cases) {
        // Shown in decimal when a check fails: 0600 appears as 384, 0644 as 420 and 0640 as 416.
        SCOPED_TRACE(c.mode);
        ProgramSession s;
        const std::string path = s.tm.dir.file("KSTKEY.DAT");
        if (c.existing_mode >= 0) {
            s.tm.dir.write("KSTKEY.DAT", bytes_of(saved_record()));
            // Set outright, so the starting mode doesn't depend on how the helper creates files.
            ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.existing_mode)), 0);
        }
        // In force from here through the run. With 0, a file created in the ordinary way could be
        // open to everyone, so 0600 must come from the program itself.
        umask(c.umask);
        s.tm.env.then([&] { s.tm.type(std::string(kSaveKey) + "y"); });
        s.tm.env.then([&] {
            EXPECT_EQ(s.tm.dir.read("KSTKEY.DAT"), bytes_of(s.program.record()));
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            // Drops the file type bits, which st_mode holds together with the permissions.
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        });
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.tm.env.done());
        umask(0);
    }
    umask(saved_umask);
}

TEST_F(SetupFile, SaveNotConfirmedLeavesTheFileAlone) {
    tm.dir.write("KSTKEY.DAT", bytes_of(saved_record()));
    then_type(std::string(kSaveKey) + "n");
    tm.env.then([&] {
        EXPECT_EQ(tm.dir.read("KSTKEY.DAT"), bytes_of(saved_record()));
        // No saved rows means that the pop-up is closed; the n that closed it must not reach the
        // host.
        EXPECT_EQ(program.popup().saved_rows, 0);
        EXPECT_EQ(tm.sent().find('n'), std::string::npos);
    });
    EXPECT_FALSE(run());
}

// A failure is shown inside the pop-up (rows 9 to 13, ruled) until a key, which is used up; the
// host's text meanwhile is shown once the pop-up is gone.
TEST_F(SetupFile, SaveFailuresStayInThePopUpUntilAKeyThatIsNotSent) {
    struct Case {
        const char* tail;
        const char* text;
        bool startup_key;  // the start-up waits for a key after an old layout
    } cases[] = {
        {" nodir/x.dat", "Incorrect file name", false},
        {" /dev/full", "Disk is full . . . File not transfered", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        ProgramSession s;
        s.tm.machine().dos().set_command_tail(c.tail);
        // Reading /dev/full gives zeros, so start-up finds format 0, takes it for an old layout
        // and waits for a key before the test can begin.
        if (c.startup_key) s.tm.env.then([&] { s.tm.type("q"); });
        s.tm.env.then([&] {
            // Drops what was sent so far, including the q of the start-up, so that the check at
            // the end covers just the save.
            s.tm.sent();
            s.tm.type(std::string(kSaveKey) + "y");
        });
        s.tm.env.then([&] {
            EXPECT_EQ(s.tm.text(12), std::string(c.text) + "  Press any key to continue");
            // The rule below the message must still be whole, which shows that the text stayed
            // inside its row.
            EXPECT_EQ(s.tm.text(13), std::string(80, '-'));
            s.tm.host("while saving");
        });
        s.tm.env.then([&] { s.tm.type("z"); });
        s.tm.env.then([&] {
            EXPECT_FALSE(screen_shows(s.tm, c.text));
            EXPECT_EQ(s.program.popup().saved_rows, 0);
            EXPECT_TRUE(screen_shows(s.tm, "while saving"));
        });
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.tm.env.done());
        // Neither the y that confirmed nor the z that ended the message may have gone to the host.
        EXPECT_EQ(s.tm.sent(), "");
    }
}

TEST_F(SetupFile, SaveLeavesAnOpenTransferFileAlone) {
    tm.dir.write("DATA.TXT", std::string(200, 'd'));
    tm.env.then([&] {
        // Opened before the save, so that two files are in use at once and the save can't go
        // through the transfer's file or buffer unnoticed.
        ASSERT_TRUE(program.files().open_read_file("DATA.TXT"));
        program.files().set_in_use(FileUse::transfer);
        tm.type(std::string(kSaveKey) + "y");
    });
    tm.env.then([&] {
        EXPECT_EQ(tm.dir.read("KSTKEY.DAT").size(), 1149u);
        EXPECT_EQ(program.files().in_use(), FileUse::transfer);
        EXPECT_EQ(program.files().file_size(), 200u);
        // The file's 200 bytes make one full record of 128 and a rest of 72, so record 0 must come
        // back complete, and with the file's own data.
        EXPECT_EQ(program.files().read_record(0), 128);
        EXPECT_EQ(program.files().buffer()[0], 'd');
        program.files().close_file();
    });
    EXPECT_FALSE(run());
}

}  // namespace
}  // namespace kestrel::testing
