#pragma once
// The shared libraries a running process has mapped, from /proc/PID/maps: the names of the
// files (libSDL2-2.0.so.0.2600.5), each once.

#include <sys/types.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::testing {

std::set<std::string> mapped_libraries(pid_t pid);

// Those of `libraries` whose names start with one of `prefixes` ("libSDL2", "libX11").
std::set<std::string> among(const std::set<std::string>& libraries,
                            const std::vector<std::string_view>& prefixes);

// What a run without a window, a page or sixel output must not map.
inline const std::vector<std::string_view> kWindowAndSixelLibraries = {
    "libSDL2", "libX11", "libxcb", "libsixel", "libwebsockets", "libssl", "libcrypto"};

}  // namespace kestrel::testing
