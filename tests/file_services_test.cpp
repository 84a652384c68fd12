// The file services: records of 128 bytes through the transfer buffer, the replace question,
// and the failures that restart or report.
#include <gtest/gtest.h>

#include "support/program_fixture.h"
#include "support/program_session.h"
#include "support/screen_search.h"

namespace kestrel::testing {
namespace {

// A failed ASSERT inside a body leaves only that body. The run then goes on to its end, and the
// checks after in_program() still take place.
class FileServices : public ProgramTest {
  protected:
    // Runs `body` inside the running program, where the routines may read keys and print.
    void in_program(std::function<void()> body) {
        // The step has to be queued before run(), which carries it out. Because in_program()
        // returns only after run() has, a body may capture the test's locals by reference.
        tm.env.then(std::move(body));
        EXPECT_FALSE(run());
    }
};

// The explicit length keeps NUL bytes in the result. Nothing checks the range, so the caller must
// keep at + n within the buffer.
std::string bytes_of(const TransferBuffer& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
}

// Turns the Jump that abandons a routine into a value the test can compare; Entry::None means that
// `f` returned normally. Without the catch the jump would leave the test body and skip the checks
// after it. Other exceptions pass through.
Entry restart_entry(const std::function<void()>& f) {
    try {
        f();
    } catch (const Jump& j) {
        return j.entry;
    }
    return Entry::None;
}

TEST_F(FileServices, ReadsAFileRecordByRecord) {
    std::string content;
    // 300 bytes make two full records and one of 44. As 128 is no multiple of 26, the second
    // record starts with 'y' rather than 'a', so a record read twice or put in the wrong place
    // shows up in the comparison.
    for (int i = 0; i < 300; ++i)
        content += static_cast<char>('a' + i % 26);
    tm.dir.write("DATA.TXT", content);
    in_program([&] {
        // The name is given in lower case although the file was written as DATA.TXT, so this also
        // checks that the case of a name does not matter.
        ASSERT_TRUE(program.files().open_read_file("data.txt"));
        EXPECT_EQ(program.files().file_size(), 300u);
        TransferBuffer& buf = program.files().buffer();
        EXPECT_EQ(program.files().read_record(0), 128);
        EXPECT_EQ(program.files().read_record(128), 128);
        EXPECT_EQ(program.files().read_record(256), 44);
        // With all 300 bytes taken, a further read reports 0 bytes; it is neither an error nor a
        // jump.
        EXPECT_EQ(program.files().read_record(384), 0);
        EXPECT_EQ(bytes_of(buf, 0, 300), content);
        program.files().close_file();
    });
}

TEST_F(FileServices, OpenReadFileMissingAndUnusableNames) {
    in_program([&] {
        EXPECT_FALSE(program.files().open_read_file("NOSUCH.TXT"));
        EXPECT_FALSE(screen_shows(tm, "Incorrect file name"));
        // A missing file only returns false and prints nothing, but a path that cannot be used
        // prints the message and jumps to the restart entry. The two must stay distinct for
        // callers that handle a missing file themselves.
        EXPECT_EQ(restart_entry([&] { program.files().open_read_file("nodir/x.txt"); }),
                  Entry::Restart);
        EXPECT_TRUE(screen_shows(tm, "Incorrect file name"));
    });
}

TEST_F(FileServices, WritesWholeRecordsAndClosing) {
    in_program([&] {
        ASSERT_TRUE(program.files().create_file("OUT.BIN"));
        program.files().set_in_use(FileUse::transfer);
        TransferBuffer& buf = program.files().buffer();
        // Each byte value occurs once, so a write that translated or stopped at some value, such
        // as CR or 0x1A, would change the file.
        for (int i = 0; i < 256; ++i)
            buf[i] = static_cast<uint8_t>(i);
        EXPECT_TRUE(program.files().write_record(0));
        EXPECT_TRUE(program.files().write_record(128));
        program.files().close_file();
        EXPECT_EQ(program.files().in_use(), FileUse::none);
        EXPECT_EQ(tm.dir.read("OUT.BIN"), bytes_of(buf, 0, 256));
        // Nothing is open any more.
        EXPECT_FALSE(program.files().write_record(0));
        EXPECT_EQ(program.files().read_record(0), 0);
    });
}

TEST_F(FileServices, CreateThatFailsReportsAndClearsFileInUse) {
    in_program([&] {
        // Set beforehand so that the check for FileUse::none proves that the failing create
        // cleared it.
        program.files().set_in_use(FileUse::transfer);
        EXPECT_FALSE(program.files().create_file("nodir/out.bin"));
        EXPECT_EQ(program.files().in_use(), FileUse::none);
        EXPECT_TRUE(screen_shows(tm, "Disk is full . . . File not transfered"));
    });
}

TEST(FileServicesReplace, QuestionForAnExistingFile) {
    struct Case {
        const char* keys;
        bool replaced;
        // Counts the keys that are refused before an answer is taken: in "x?Y" both x and ? ring,
        // then Y replaces the file, which gives 2.
        int bells;
    } cases[] = {{"y", true, 0},  {"Y", true, 0},   {"n", false, 0},
                 {"N", false, 0}, {"x?Y", true, 2}, {"\x03n", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ProgramSession s;
        TestMachine& machine = s.tm;
        Program& p = s.program;
        machine.dir.write("OLD.TXT", "old content");
        machine.env.then([&] {
            // The screen's count runs on from the start of the session, so only the difference
            // belongs to the question.
            const uint32_t bells = machine.machine().console().screen().bell_count;
            // The keys are queued before the call, because create_file_confirm() waits for its
            // answer inside the call.
            machine.type(c.keys);
            // For a refusal the jump leaves this lambda before close_file(), and the old file must
            // keep its content. For a replacement the file is closed without a write, so it ends
            // up empty.
            const Entry e = restart_entry([&] {
                EXPECT_TRUE(p.files().create_file_confirm("OLD.TXT"));
                p.files().close_file();
            });
            EXPECT_EQ(e, c.replaced ? Entry::None : Entry::Restart);
            EXPECT_EQ(machine.dir.read("OLD.TXT"), c.replaced ? "" : "old content");
            EXPECT_EQ(machine.machine().console().screen().bell_count - bells,
                      static_cast<uint32_t>(c.bells));
            const std::string screen = screen_text(machine);
            EXPECT_NE(screen.find("File already exists - Replace it (Y or N): "),
                      std::string::npos);
            EXPECT_EQ(screen.find("Command aborted") != std::string::npos, !c.replaced);
            // The question is asked again on the same line.
            size_t first = screen.find("File already exists");
            EXPECT_EQ(screen.find("File already exists", first + 1), std::string::npos);
        });
        EXPECT_FALSE(s.run());
    }
}

TEST_F(FileServices, NoQuestionForANewFile) {
    in_program([&] {
        // No key is queued here, so the file has to be created without waiting for an answer.
        EXPECT_TRUE(program.files().create_file_confirm("NEW.TXT"));
        program.files().close_file();
        EXPECT_TRUE(tm.dir.exists("NEW.TXT"));
        EXPECT_FALSE(screen_shows(tm, "File already exists"));
    });
}

}  // namespace
}  // namespace kestrel::testing
