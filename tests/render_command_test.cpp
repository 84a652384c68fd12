// `kestrel render` as a user runs it: the bytes from a file or standard input, the setup file
// as for a run, what each output holds, and the mistakes it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "setup/setup_record.h"
#include "support/temp_dir.h"
#include "ui/picture_files.h"

namespace kestrel::testing {
namespace {

int kestrel_in(const TempDir& dir, const std::string& arguments) {
    const std::string command =
        "cd '" + dir.path() + "' && " + KESTREL_BINARY + " render " + arguments + " 2>errors";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(RenderCommand, TextFromStandardInputAndTheSetupFileAsForARun) {
    TempDir dir;
    dir.write("in.bin",
              "\x1B"
              "Ehello\r\n");
    ASSERT_EQ(kestrel_in(dir, "- -o screen.txt < in.bin"), 0) << dir.read("errors");
    EXPECT_EQ(first_line(dir.read("screen.txt")), "hello");
    // Nothing received: the screen as the program starts.
    dir.write("empty.bin", "");
    ASSERT_EQ(kestrel_in(dir, "empty.bin -o start.txt"), 0) << dir.read("errors");
    EXPECT_NE(dir.read("start.txt").find("INSTRUCTIONS"), std::string::npos);
    // A setup file with the control characters visible shows ESC and CR as their glyphs.
    SetupRecord visible;
    visible[Field::ctrl_visible] = 1;
    dir.write("VISIBLE.DAT",
              std::string(reinterpret_cast<const char*>(visible.data()), SetupRecord::kSize));
    ASSERT_EQ(kestrel_in(dir, "VISIBLE.DAT in.bin -o screen.txt -o screen.pbm"), 0);
    EXPECT_NE(dir.read("screen.txt")
                  .find("\u241B"
                        "Ehello\u240D"),
              std::string::npos);
    ScreenPicture plane;
    ASSERT_TRUE(read_pbm_image(dir.read("screen.pbm"), plane));
    EXPECT_EQ(plane, ScreenPicture{});  // text is not in the plane
}

TEST(RenderCommand, InFourTenModeTheStreamIsDrawnNotShownAsText) {
    TempDir dir;
    dir.write("in.tek",
              "\x1D"
              "\x20\x60\x20\x40"
              "\x3F\x7F\x3F\x5F");  // (0, 0) to (1023, 1023)
    ASSERT_EQ(kestrel_in(dir, "in.tek -o text.txt"), 0);
    EXPECT_NE(dir.read("text.txt").find("?"), std::string::npos);
    ASSERT_EQ(kestrel_in(dir, "--tek in.tek -o tek.pbm -o tek.txt -o tek.png"), 0);
    ScreenPicture plane;
    ASSERT_TRUE(read_pbm_image(dir.read("tek.pbm"), plane));
    EXPECT_TRUE(plane.lit(0, 224));   // the bottom left corner, top scan line last
    EXPECT_FALSE(plane.lit(639, 0));  // the top right is above the screen: clipped
    EXPECT_EQ(dir.read("tek.txt").find("?"), std::string::npos);
    EXPECT_EQ(dir.read("tek.png").substr(1, 3), "PNG");
}

TEST(RenderCommand, Mistakes) {
    struct Case {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"in.bin -o out.gif", 2, "must end in .pbm, .png or .txt"},
        {"in.bin", 2, "--output is required"},
        {"-o out.txt", 2, "IN is required"},
        {"missing.bin -o out.txt", 1, "cannot read missing.bin"},
        {"adir -o out.txt", 1, "cannot read adir"},
        {"in.bin -o no/such/dir/out.txt", 1, "cannot write no/such/dir/out.txt"},
    };
    TempDir dir;
    dir.write("in.bin", "x");
    std::filesystem::create_directory(dir.file("adir"));
    for (const Case& c : cases) {
        EXPECT_EQ(kestrel_in(dir, c.arguments), c.status) << c.arguments;
        EXPECT_NE(dir.read("errors").find(c.message), std::string::npos)
            << c.arguments << ": " << dir.read("errors");
    }
}

}  // namespace
}  // namespace kestrel::testing
