// kestrel run headless with a drive whose folder holds symbolic links: the recorded text saved
// (Shift F8) through a link that leads out of the drive (to a folder, to a file, dangling
// towards a new name) writes nothing outside it, while links that stay inside lead where they
// point, and the menu's listing leaves out the links that lead outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/transfer_keys.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

TEST(DriveLinksRun, NoWriteThroughALinkLeavesTheDrive) {
    TempDir dir;
    fs::create_directories(dir.file("drive/SUB"));
    fs::create_directories(dir.file("outside"));
    dir.write("outside/SECRET.TXT", "secret");
    for (const auto& [target, name] :
         std::vector<std::pair<std::string, std::string>>{{"../outside", "LINK"},
                                                          {"../outside/SECRET.TXT", "FLINK"},
                                                          {"../outside/NEW.TXT", "DANGLE"},
                                                          {"SUB", "INLINK"},
                                                          {"SUB/MADE.TXT", "DIN"}})
        fs::create_symlink(target, dir.file("drive/" + name));

    const std::vector<std::string> args = {"--drive", "D=" + dir.file("drive"), "--j2",
                                           "exec:printf 'text\\r\\n'; exec sleep 30"};
    const std::string exit_keys =
        "\x1B"
        "Ey";
    // Each refused name is followed by the "Y" that would have replaced an existing file; the
    // error's pause drops it, and EXIT typed ahead ends the run.
    for (const char* name : {"D:LINK\\X.TXT", "D:FLINK", "D:DANGLE"}) {
        SCOPED_TRACE(name);
        const HeadlessRun refused =
            run_headless(dir, args, shift_f8_keys(std::string(name) + "\r") + "y" + exit_keys);
        ASSERT_EQ(refused.status, 0) << refused.error;
    }
    std::string keys = shift_f8_keys("D:DIN\r") + shift_f8_keys("D:INLINK\\IN.TXT\r");
    keys +=
        "\x1B"
        "0Kb\rD:*.*\r";  // F11, the directory of D:
    keys += exit_keys;
    const HeadlessRun run = run_headless(dir, args, keys);
    ASSERT_EQ(run.status, 0) << run.error;

    std::vector<std::string> outside;
    for (const auto& e : fs::directory_iterator(dir.file("outside")))
        outside.push_back(e.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string>{"SECRET.TXT"});
    EXPECT_EQ(dir.read("outside/SECRET.TXT"), "secret");

    // The dangling link inside made its file; the link stays a link.
    ASSERT_TRUE(dir.exists("drive/SUB/MADE.TXT"));
    EXPECT_EQ(dir.read("drive/SUB/MADE.TXT").back(), '\x1A');
    EXPECT_TRUE(fs::is_symlink(dir.file("drive/DIN")));
    EXPECT_TRUE(dir.exists("drive/SUB/IN.TXT"));

    // Of the files of D: only DIN, now that it leads to a file, is listed.
    int listed = -1;
    for (int r = 0; r < 24; ++r) {
        if (run.rows[r].find("DIN ") != std::string::npos) listed = r;
    }
    ASSERT_NE(listed, -1) << "no listing of D:";
    EXPECT_EQ(run.rows[listed], "DIN          |");
    EXPECT_TRUE(run.rows[listed + 1].starts_with("Disk is storing")) << run.rows[listed + 1];
}

}  // namespace
}  // namespace kestrel::testing
