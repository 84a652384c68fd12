// `make run` with the tools it calls played by scripts: a build that fails fails make, and
// kestrel's own exit status (that of the program on its line) is said in a line without make
// calling it an error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

struct MakeRun {
    int status;
    std::string output;  // standard output and standard error
};

class MakeRunTest : public ::testing::Test {
  protected:
    MakeRunTest() {
        tools("cmake", "exit ${FAKE_CMAKE_STATUS:-0}");
        tools("dpkg-query", "echo 'install ok installed'");  // every package is there
        tools("build/kestrel", "printf '%s\\n' \"$@\" > \"$0.args\"; exit ${FAKE_KESTREL_STATUS}");
    }

    void tools(const std::string& name, const std::string& body) {
        run_shell("mkdir -p " + shell_quote(dir.path() + "/bin/build"));
        dir.write("bin/" + name, "#!/bin/sh\n" + body + "\n");
        chmod(dir.file("bin/" + name).c_str(), 0755);
    }

    MakeRun make_run(int cmake_status, int kestrel_status, const std::string& args) {
        const std::string out = dir.file("make.out");
        const std::string status = run_shell(
            "cd " + shell_quote(KESTREL_SOURCE_DIR) +
            " && env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS PATH=" + shell_quote(dir.file("bin")) +
            ":\"$PATH\" FAKE_CMAKE_STATUS=" + std::to_string(cmake_status) +
            " FAKE_KESTREL_STATUS=" + std::to_string(kestrel_status) +
            " make run BUILD=" + shell_quote(dir.file("bin/build")) + " ARGS=" + shell_quote(args) +
            " > " + shell_quote(out) + " 2>&1; echo $?");
        return {std::stoi(status), dir.read("make.out")};
    }

    bool kestrel_ran() const { return dir.exists("bin/build/kestrel.args"); }

    TempDir dir;
};

TEST_F(MakeRunTest, KestrelsStatusIsSaidAndIsNoErrorOfMake) {
    struct Case {
        int kestrel_status;
        std::string line;  // none for status 0
    } cases[] = {{0, ""},
                 {127, "make run: kestrel ended with exit status 127\n"},
                 {3, "make run: kestrel ended with exit status 3\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kestrel_status);
        MakeRun run = make_run(0, c.kestrel_status, "--j2 'exec:sh -c \"exit 3\"' KSTKEY.DAT");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
        if (c.line.empty()) {
            EXPECT_EQ(run.output.find("kestrel ended"), std::string::npos) << run.output;
        } else {
            EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        }
        // The arguments reach kestrel as the shell splits them.
        EXPECT_EQ(dir.read("bin/build/kestrel.args"), "--j2\nexec:sh -c \"exit 3\"\nKSTKEY.DAT\n");
    }
}

TEST_F(MakeRunTest, ABuildThatFailsFailsMakeAndRunsNoKestrel) {
    MakeRun run = make_run(1, 0, "");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("Error 1"), std::string::npos) << run.output;
    EXPECT_FALSE(kestrel_ran());
}

}  // namespace
}  // namespace kestrel::testing
