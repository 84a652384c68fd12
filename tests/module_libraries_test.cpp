// kestrel's modules from the outside: a run without a window or sixel output maps none of
// SDL2, X11 and libsixel (the executable must not link them again), and a window that cannot
// be had is refused with words that say what is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/eventually.h"
#include "support/kestrel_process.h"
#include "support/mapped_libraries.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

std::string listing(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

TEST(ModuleLibraries, ARunWithoutAScreenMapsNoneOfTheWindowsOrSixels) {
    TempDir dir;
    KestrelProcess kestrel(dir, {"--j2", "exec:sh -c 'touch started; exec sleep 60'"});
    ASSERT_TRUE(eventually([&] { return dir.exists("started"); }, 10000));
    const std::set<std::string> mapped = mapped_libraries(kestrel.pid());
    ASSERT_FALSE(among(mapped, {"libc.so", "libc-"}).empty()) << listing(mapped);
    EXPECT_EQ(listing(among(mapped, kWindowAndSixelLibraries)), "") << listing(mapped);
}

// kestrel copied into a folder of its own, with the build's window module beside it (its SDL2
// named `sdl_name`) or without one; what it says to --ui window.
std::string run_copied_window(const TempDir& dir, bool with_module,
                              const std::string& sdl_name = "libSDL2-2.0.so.0") {
    const fs::path build = fs::path(KESTREL_BINARY).parent_path();
    fs::copy_file(KESTREL_BINARY, dir.file("kestrel"));
    if (with_module) {
        std::ifstream in(build / "kestrel-window.so", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const size_t at = bytes.find("libSDL2-2.0.so.0");
        if (at == std::string::npos) return "the module names no libSDL2-2.0.so.0";
        bytes.replace(at, sdl_name.size(), sdl_name);
        std::ofstream(dir.file("kestrel-window.so"), std::ios::binary) << bytes;
    }
    return run_shell("cd " + shell_quote(dir.path()) + " && DISPLAY=:0 ./kestrel --ui window " +
                     "--j2 none </dev/null 2>&1; echo status $?");
}

TEST(ModuleLibraries, AWindowWithoutItsModuleOrSdl2IsRefusedWithTheReason) {
    {
        SCOPED_TRACE("no module");
        TempDir dir;
        EXPECT_EQ(run_copied_window(dir, false),
                  "kestrel: --ui window needs its module: kestrel-window.so is in neither " +
                      dir.path() + " nor " + dir.path() +
                      "/../lib/kestrel/modules; try --ui tty or --ui none\nstatus 1\n");
    }
    {
        SCOPED_TRACE("the module's SDL2 missing");
        TempDir dir;
        const std::string out = run_copied_window(dir, true, "libSDL2-0.0.so.0");
        EXPECT_EQ(out.rfind("kestrel: --ui window needs SDL2: libSDL2-0.0.so.0: cannot open", 0),
                  0u)
            << out;
        EXPECT_NE(out.find("; try --ui tty or --ui none\nstatus 1\n"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace kestrel::testing
