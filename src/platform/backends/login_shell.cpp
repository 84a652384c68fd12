/*
 * An unset or empty value falls through to the next source, so the result is never empty.
 */
#include "platform/backends/login_shell.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrel {

std::string login_shell() {
    if (const char* shell = std::getenv("SHELL"); shell && *shell) return shell;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell) {
        return pw->pw_shell;
    }
    return "/bin/sh";
}

}  // namespace kestrel
