/*
 * Wraps the making of a WindowFrontend in a plain function whose address stands in a constant
 * WindowModule, declared as the module `window`; the signal catcher's ownership passes through to
 * the front end.
 */
#include "ui/window/window_module.h"

#include "ui/module.h"
#include "ui/window/window_frontend.h"

namespace kestrel {

namespace {

std::unique_ptr<FrontEnd> open(Console& console, const VideoMemory& video, ScreenColour colour,
                               uint64_t now_us, std::unique_ptr<SignalCatcher> signals,
                               size_t scrollback_rows) {
    return std::make_unique<WindowFrontend>(console, video, colour, now_us, std::move(signals),
                                            scrollback_rows);
}

constexpr WindowModule kWindow{&open};

}  // namespace

KESTREL_MODULE(window, kWindow);

}  // namespace kestrel
