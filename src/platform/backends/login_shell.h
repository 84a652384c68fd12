#pragma once

#include <string>

namespace kestrel {

// The user's login shell: $SHELL, else the shell of the passwd entry, else /bin/sh.
std::string login_shell();

}  // namespace kestrel
