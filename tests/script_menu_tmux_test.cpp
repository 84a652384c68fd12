// The menu of scripts in a real terminal (tmux): Ctrl Alt L lists the scripts folder beside the
// configuration file, a key starts one, and a script that fails says where on the 26th row while
// the session goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/row_listing.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

using Rows = std::vector<std::string>;

TEST(ScriptMenuTmux, StartsAScriptOfTheFolderAndAFailingOneEndsOnlyItself) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    dir.write("config.toml", "");
    std::filesystem::create_directory(dir.file("scripts"));
    dir.write("scripts/hello.lua",
              "send('echo hello-from-lua\\r')\n"
              "expect('hello%-from%-lua\\r\\n', 5000)\n"
              "log('hello done')\n");
    dir.write("scripts/fail.lua", "error('boom')\n");
    TmuxTerminal tmux(80, 26,
                      "cd '" + dir.path() + "' && exec " + KESTREL_BINARY + " --config '" +
                          dir.file("config.toml") + "' --j2 exec:/bin/sh");
    auto shows = [&](const std::string& text) {
        return tmux.wait_until([&] { return has_row(tmux.capture(), text); });
    };
    tmux.send_keys({"C-M-l"});
    ASSERT_TRUE(shows("Scripts (key, ESC closes):  1 fail  2 hello")) << listing(tmux.capture());
    tmux.send_keys({"2"});
    ASSERT_TRUE(shows("hello done")) << listing(tmux.capture());
    EXPECT_TRUE(has_row(tmux.capture(), "hello-from-lua"));

    tmux.send_keys({"C-M-l"});
    ASSERT_TRUE(shows("Scripts (key, ESC closes):")) << listing(tmux.capture());
    tmux.send_keys({"1"});
    ASSERT_TRUE(shows("script " + dir.file("scripts/fail.lua") + ":1: boom"))
        << listing(tmux.capture());
    tmux.send_keys({"-l", "echo still-here"});
    tmux.send_keys({"Enter"});
    EXPECT_TRUE(shows("still-here")) << listing(tmux.capture());
}

}  // namespace
}  // namespace kestrel::testing
