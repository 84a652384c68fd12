/*
 * Turns a count of milliseconds from the environment into an absolute due time and raises SIGSEGV
 * on the first service pass at or after it.
 */
#include "app/crash_trigger.h"

#include <signal.h>

#include <cstdlib>

namespace kestrel {

std::unique_ptr<CrashTrigger> CrashTrigger::from_environment(uint64_t now_us) {
    const char* value = std::getenv(kVariable);
    if (!value || !*value) return nullptr;
    char* end = nullptr;
    unsigned long long ms = std::strtoull(value, &end, 10);
    if (*end != '\0') return nullptr;
    // 250 read at 1,000,000 us is due at 1,250,000 us.
    return std::make_unique<CrashTrigger>(now_us + ms * 1000);
}

void CrashTrigger::service(const pollfd*, int, uint64_t now_us) {
    if (now_us >= at_us_) raise(SIGSEGV);
}

}  // namespace kestrel
