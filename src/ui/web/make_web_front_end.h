#pragma once
// The one way in to the web front end, which its module (web_module.h) offers the command
// line's choice of front ends: the module holds the server and the libraries it links.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/video_memory.h"
#include "ui/front_end.h"
#include "ui/picture/screen_colour.h"

namespace kestrel {

struct WebFrontEndOptions {
    std::string listen;  // ADDR:PORT; empty: the loopback and a free port
    std::string tls_cert;
    std::string tls_key;
    ScreenColour colour = ScreenColour::White;
    size_t scrollback_rows = 10000;
};

// Listens, and tells on standard error the address to open (and that it listens beyond the
// loopback, when it does). Throws std::runtime_error when it cannot.
std::unique_ptr<FrontEnd> make_web_front_end(Console& console, const VideoMemory& video,
                                             const WebFrontEndOptions& options, uint64_t now_us);

}  // namespace kestrel
