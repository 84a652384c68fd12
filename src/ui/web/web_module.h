#pragma once
// The web front end as a module of its own (ui/module.h), for libwebsockets and OpenSSL: what
// the executable asks of it.

#include <cstdint>
#include <memory>

#include "platform/console.h"
#include "platform/video_memory.h"
#include "ui/front_end.h"
#include "ui/web/make_web_front_end.h"

namespace kestrel {

struct WebModule {
    // Listens and tells the address (make_web_front_end.h); throws std::runtime_error.
    std::unique_ptr<FrontEnd> (*open)(Console& console, const VideoMemory& video,
                                      const WebFrontEndOptions& options, uint64_t now_us);
};

}  // namespace kestrel
