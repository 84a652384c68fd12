// The special function menu (F11) in the whole program: its choices, the directory listing
// and the disk summary, the change of directory, the key messages shown, and the pause whose
// key goes on as typed input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "disk/disk_menu.h"
#include "platform/host_disk_space.h"
#include "support/key_area_text.h"
#include "support/program_session.h"
#include "support/screen_search.h"

namespace kestrel::testing {
namespace {

const std::string kF11 =
    "\x1B"
    "0K";
const std::string kF1 =
    "\x1B"
    "S";
constexpr int kPromptRow = 11;  // of the menu in its pop-up

std::string file_name(int i) {
    char name[16];
    snprintf(name, sizeof name, "F%02d.TXT", i);
    return name;
}

// The listing's entries for F<from>.TXT to F<to>.TXT, as a screen row shows them.
std::string entries(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i)
        s += fixed_83_name(file_name(i).c_str()) + " | ";
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool is_summary(const std::string& row) {
    static const std::regex summary(
        R"(Disk is storing[ \d]{4}\d+ K bytes; [ \d]{4}\d+ K bytes available\.)");
    return std::regex_match(row, summary);
}

// The program started, its screen cleared, with steps that type keys and check.
struct MenuSession : ProgramSession {
    MenuSession() {
        tm.env.then([this] {
            program.print_text(
                "\x1B"
                "E");  // the listing starts at the top
            tm.sent();
        });
    }
    void make_files(int n, const std::string& dir = "") {
        for (int i = 1; i <= n; ++i)
            tm.dir.write(dir + file_name(i), "x");
    }
    void then_type(const std::string& keys) {
        tm.env.then([this, keys] { tm.type(keys); });
    }
    void then_check(std::function<void()> check) { tm.env.then(std::move(check)); }
    // Runs the script; every step must have been taken.
    void run_all() {
        EXPECT_FALSE(run());
        EXPECT_TRUE(tm.env.done());
    }
};

TEST(SpecialMenu, ListingsOfTwelveAndTenFiles) {
    struct Case {
        int files;
        std::vector<std::string> rows;  // before the summary
    } cases[] = {
        {12, {entries(1, 5), entries(6, 10), entries(11, 12)}},
        {10, {entries(1, 5), entries(6, 10), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        MenuSession s;
        s.make_files(c.files);
        s.then_type(kF11 + "a\r");
        s.then_check([&] {
            for (size_t r = 0; r < c.rows.size(); ++r)
                EXPECT_EQ(s.tm.text(static_cast<int>(r)), c.rows[r]) << r;
            EXPECT_TRUE(is_summary(s.tm.text(static_cast<int>(c.rows.size()))))
                << s.tm.text(static_cast<int>(c.rows.size()));
            EXPECT_EQ(s.tm.text(static_cast<int>(c.rows.size()) + 1), "");
            EXPECT_EQ(s.program.popup().saved_rows, 0);
        });
        s.run_all();
    }
}

TEST(SpecialMenu, ChoiceBTakesADriveOrAPattern) {
    struct Case {
        const char* answer;
        std::string row0;
        const char* row1;
    } cases[] = {
        {"d:", entries(1, 3), nullptr},       // "*.*" added
        {"D:F0?.*", entries(1, 3), nullptr},  // used as typed
        {"*.com", fixed_83_name("RUN.COM") + " |", nullptr},
        {"q:", "", "Incorrect drive specification"},  // no such drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        MenuSession s;
        s.tm.dir.write("RUN.COM", "x");
        mkdir(s.tm.dir.file("d").c_str(), 0755);
        s.make_files(3, "d/");
        ASSERT_TRUE(s.tm.files.add_drive('D', s.tm.dir.file("d")));
        s.then_type(kF11 + "b\r" + c.answer + "\r");
        s.then_check([&] {
            EXPECT_EQ(s.tm.text(0), c.row0);
            if (c.row1)
                EXPECT_EQ(s.tm.text(1), c.row1);
            else
                EXPECT_TRUE(is_summary(s.tm.text(1))) << s.tm.text(1);
        });
        s.run_all();
    }
}

TEST(SpecialMenu, AnswersAreCaseBlindAndOthersShowTheMenuAgain) {
    for (const char* answer : {"D\r", "d\r"}) {
        SCOPED_TRACE(answer);
        MenuSession s;
        s.then_type(kF11 + "x\r");
        s.then_check([&] {
            EXPECT_EQ(s.tm.text(kPromptRow), "Select desired function (A-E,Z):");
            EXPECT_EQ(s.tm.text(1), "Special Function Menu:");
            s.tm.type("\r");
        });
        s.then_check([&] {
            EXPECT_EQ(s.tm.text(kPromptRow), "Select desired function (A-E,Z):");
            s.tm.type(answer);
        });
        s.then_check([&] {
            EXPECT_EQ(s.tm.text(13), "F1");
            EXPECT_EQ(s.tm.text(20), "F8");
            EXPECT_TRUE(screen_shows(s.tm, "Press any key to continue"));
            s.tm.type("z\r");
        });
        s.then_check([&] {
            // The key that ended the pause was typed input: sent, and the pop-up is gone.
            EXPECT_EQ(s.tm.sent(), "z\r");
            EXPECT_EQ(s.program.popup().saved_rows, 0);
            EXPECT_EQ(s.tm.text(1), "");
        });
        s.run_all();
    }
}

TEST(SpecialMenu, ZLeavesTheMenu) {
    MenuSession s;
    s.tm.env.then([&] {
        s.program.print_text("kept\x1BY&&");  // row 6, column 6
        s.tm.type(kF11 + "Z\r");
    });
    s.then_check([&] {
        EXPECT_EQ(s.program.popup().saved_rows, 0);
        EXPECT_EQ(s.tm.text(0), "kept");
        EXPECT_EQ(s.tm.text(1), "");
        EXPECT_EQ(s.tm.cursor_row(), 6);
        EXPECT_EQ(s.tm.cursor_col(), 6);
    });
    s.run_all();
}

TEST(SpecialMenu, KeyMessagesAreShownCutAtTheLineEndWithTheirGlyphs) {
    MenuSession s;
    std::string long_message(100, 'x');
    long_message.back() = 'y';
    s.tm.env.then([&] {
        set_key_area(s.program.record(), {long_message, "a\rb", "", "", "", "", "", "\x80z"},
                     {{10, "history"}});
        s.tm.type(kF11 + "d\r");
    });
    s.then_check([&] {
        EXPECT_EQ(s.tm.text(13), "F1 " + std::string(77, 'x'));
        EXPECT_EQ(s.tm.text(14), "F2 a-b");  // the CR glyph (cell 2Dh) and no new line
        EXPECT_EQ(s.tm.cell(14, 4), (Cell{0x2D, kCellControlGlyph}));
        EXPECT_EQ(s.tm.text(15), "F3");
        EXPECT_EQ(s.tm.cell(20, 3), (Cell{0x20, kCellControlGlyph | kCellReverse}));  // 80h
        EXPECT_EQ(s.tm.text(21), "");
        EXPECT_TRUE(s.program.cr_breaks_line());
        s.tm.type("q");
    });
    s.then_check([&] {
        EXPECT_TRUE(s.tm.machine().console().screen().wrap);
        EXPECT_EQ(s.tm.sent(), "q");
    });
    s.run_all();
}

TEST(SpecialMenu, APausedMessageGoesOnAfterDAndStartsAgainAfterE) {
    MenuSession s;
    s.tm.env.then([&] {
        set_key_area(s.program.record(), {"a~sb~sc"}, {{10, ""}});
        s.tm.type(kF1);
    });
    s.then_check([&] {
        EXPECT_EQ(s.tm.sent(), "a");
        s.tm.type(kF11 + "d\r");
    });
    s.then_type(kF1);  // ends the pause, then plays
    s.then_check([&] {
        EXPECT_EQ(s.tm.sent(), "b");
        s.tm.type(kF11 + "e\r");
    });
    s.then_check([&] {
        EXPECT_EQ(s.program.popup().saved_rows, 0);
        s.tm.type(kF1);
    });
    s.then_check([&] { EXPECT_EQ(s.tm.sent(), "a"); });
    s.run_all();
}

TEST(SpecialMenu, ChangeDirectory) {
    MenuSession s;
    mkdir(s.tm.dir.file("sub").c_str(), 0755);
    s.make_files(2, "sub/");
    s.then_type(kF11 + "c\rnope\r");
    s.then_check([&] {
        // Refused: the message stays in the pop-up until a key, which is the next command.
        EXPECT_TRUE(screen_shows(s.tm, "New Default Directory: nope"));
        EXPECT_TRUE(screen_shows(s.tm, "Command error."));
        EXPECT_TRUE(screen_shows(s.tm, "Press any key to continue"));
        EXPECT_NE(s.program.popup().saved_rows, 0);
        s.tm.type(kF11 + "c\rSUB\r");
    });
    s.then_check([&] {
        EXPECT_TRUE(screen_shows(s.tm, "New Default Directory: SUB"));
        EXPECT_TRUE(screen_shows(s.tm, "Press any key to continue"));
        s.tm.type(kF11 + "a\r");  // the pause's key is the next command
    });
    s.then_check([&] {
        EXPECT_EQ(s.tm.text(0), entries(1, 2));
        EXPECT_TRUE(is_summary(s.tm.text(1)));
        EXPECT_EQ(s.tm.sent(), "");
    });
    s.run_all();
}

TEST(DiskSummary, SpaceInKBytes) {
    struct Case {
        DiskFree f;
        uint64_t used_k;
        uint64_t free_k;
        const char* text;
    } cases[] = {
        {{2, 40, 512, 161, 40},
         121,
         40,
         "Disk is storing  121 K bytes;    40 K bytes available.\r\n"},
        {{1, 3, 512, 3, 3}, 0, 1, "Disk is storing    0 K bytes;     1 K bytes available.\r\n"},
        // Free blocks kept for the administrator are neither in use nor available.
        {{8, 100, 512, 1000, 60},
         3600,
         240,
         "Disk is storing 3600 K bytes;   240 K bytes available.\r\n"},
        // 64 MB and more: the numbers are shown whole.
        {{8, 1u << 20, 512, 3u << 20, 1u << 20},
         8u << 20,
         4u << 20,
         "Disk is storing 8388608 K bytes; 4194304 K bytes available.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DiskSpaceK k = disk_space_k(c.f);
        EXPECT_EQ(k.used, c.used_k);
        EXPECT_EQ(k.free, c.free_k);
        EXPECT_EQ(disk_summary_text(k), c.text);
    }
}

// The host's block counts, as statvfs gives them, through the free-space answer to the summary.
TEST(DiskSummary, InUseIsWhatIsNotFreeAndAvailableIsWhatTheUserMayWrite) {
    struct Case {
        const char* what;
        unsigned long frsize, bsize;
        fsblkcnt_t blocks, bfree, bavail;
        const char* text;
    } cases[] = {
        // A disk with much of its free space kept back: df says 17169988 K used.
        {"4 KB blocks", 4096, 4096, 66053021, 61760524, 20791800,
         "Disk is storing 17169988 K bytes; 83167200 K bytes available.\r\n"},
        {"no fragment size", 0, 1024, 1000, 400, 300,
         "Disk is storing  600 K bytes;   300 K bytes available.\r\n"},
        {"blocks smaller than a sector", 256, 256, 1000, 200, 100,
         "Disk is storing  200 K bytes;    25 K bytes available.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct statvfs vfs {};
        vfs.f_frsize = c.frsize;
        vfs.f_bsize = c.bsize;
        vfs.f_blocks = c.blocks;
        vfs.f_bfree = c.bfree;
        vfs.f_bavail = c.bavail;
        EXPECT_EQ(disk_summary_text(disk_space_k(disk_free_of(vfs))), c.text);
    }
}

TEST(DiskSummary, FixedNames) {
    EXPECT_EQ(fixed_83_name("README.TXT"), "README   TXT");
    EXPECT_EQ(fixed_83_name("MAKEFILE"), "MAKEFILE    ");
    EXPECT_EQ(fixed_83_name("A.B"), "A        B  ");
}

}  // namespace
}  // namespace kestrel::testing
