#include "platform/backends/child_locale.h"

namespace kestrel {

namespace {
// Every category but LC_CTYPE, those of POSIX and those that glibc adds.
constexpr const char* kOtherCategories[] = {
    "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY",       "LC_NUMERIC",
    "LC_TIME",    "LC_ADDRESS",  "LC_IDENTIFICATION", "LC_MEASUREMENT",
    "LC_NAME",    "LC_PAPER",    "LC_TELEPHONE",
};
}  // namespace

EnvironmentChange single_byte_locale(const char* lc_all) {
    EnvironmentChange change;
    if (lc_all && *lc_all) {
        change.unset.push_back("LC_ALL");
        for (const char* category : kOtherCategories)
            change.set.emplace_back(category, lc_all);
    }
    change.set.emplace_back("LC_CTYPE", "C");
    return change;
}

}  // namespace kestrel
