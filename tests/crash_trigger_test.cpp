/*
 * Checks how a crash trigger is armed from its environment variable and how it fires. The deadline
 * is the start time plus the variable's milliseconds, in microseconds, and serving the trigger at
 * that time must kill the process with SIGSEGV.
 */
#include "app/crash_trigger.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

namespace kestrel {
namespace {

TEST(CrashTrigger, ArmsOnlyForAWholeNumberOfMilliseconds) {
    struct Case {
        const char* value;  // nullptr: not set
        uint64_t deadline;  // 0: no trigger
    };
    // With a start of 5000, "250" gives 5000 + 250 * 1000 = 255000; "0" still arms, due at once.
    const Case cases[] = {{nullptr, 0}, {"", 0},     {"250", 5000 + 250000},
                          {"0", 5000},  {"12ms", 0}, {"x", 0}};
    for (const Case& c : cases) {
        if (c.value)
            setenv(CrashTrigger::kVariable, c.value, 1);
        else
            unsetenv(CrashTrigger::kVariable);
        auto trigger = CrashTrigger::from_environment(5000);
        EXPECT_EQ(trigger ? trigger->deadline_us() : 0, c.deadline)
            << (c.value ? c.value : "unset");
    }
    unsetenv(CrashTrigger::kVariable);
}

// Runs in the death test's child process, so the limit and signal handler changed here don't reach
// the other tests.
void serve_until_due() {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(SIGSEGV, SIG_DFL);  // not a sanitizer's report
    CrashTrigger trigger(1000);
    trigger.service(nullptr, 0, 999);
    trigger.service(nullptr, 0, 1000);
}

TEST(CrashTrigger, FaultsOnceItsTimeHasCome) {
    EXPECT_EXIT(serve_until_due(), ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
}  // namespace kestrel
