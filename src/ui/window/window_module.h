#pragma once
// The window front end as a module of its own (ui/module.h), for SDL2 and X11: what the
// executable asks of it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/console.h"
#include "platform/video_memory.h"
#include "ui/front_end.h"
#include "ui/signal_catcher.h"
#include "ui/window/window_frame.h"

namespace kestrel {

struct WindowModule {
    // Opens the window (window_frontend.h); throws std::runtime_error without a display.
    std::unique_ptr<FrontEnd> (*open)(Console& console, const VideoMemory& video,
                                      ScreenColour colour, uint64_t now_us,
                                      std::unique_ptr<SignalCatcher> signals,
                                      size_t scrollback_rows);
};

}  // namespace kestrel
