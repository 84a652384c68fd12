// kestrel --ui web in headless Chromium (tests/programs/web_pages.py drives it with Selenium):
// the page shows what `kestrel render` draws, its keys reach a shell, a second page watches
// read-only and a reloaded page takes up the session again.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

constexpr int kSkipped = 77;

class WebBrowser : public ::testing::TestWithParam<const char*> {};

TEST_P(WebBrowser, Scenario) {
    TempDir dir;
    const std::string command = "/usr/bin/python3 " + shell_quote(test_program("web_pages.py")) +
                                " " + shell_quote(KESTREL_BINARY) + " " + shell_quote(dir.path()) +
                                " " + GetParam() + " 2>&1; echo \"status $?\"";
    const std::string out = run_shell(command);
    const size_t at = out.rfind("status ");
    ASSERT_NE(at, std::string::npos) << out;
    const int status = std::stoi(out.substr(at + 7));
    if (status == kSkipped) GTEST_SKIP() << out.substr(0, at);
    EXPECT_EQ(status, 0) << out;
}

INSTANTIATE_TEST_SUITE_P(Pages, WebBrowser,
                         ::testing::Values("start-screen", "shell", "tek-plot", "two-pages",
                                           "reload"),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != '-') name += *c;
                             return name;
                         });

}  // namespace
}  // namespace kestrel::testing
