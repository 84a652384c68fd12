/*
 * Picks the source of the picture in a fixed order: the line monitor when given, else the live
 * screen, else the scrollback's view.
 */
#include "ui/picture/shown_picture.h"

namespace kestrel {

void compose_shown_picture(LineMonitor* monitor, const ScrollbackView& view, const Console& console,
                           const VideoMemory& video, bool cursor_on, Screen& view_screen,
                           ScreenPicture& picture) {
    // Passed instead of the real plane, whose pixels belong to the live screen and would be drawn
    // over unrelated text.
    static const VideoMemory kNoPixels;
    if (monitor) {
        compose_screen_picture(monitor->screen(), nullptr, kNoPixels, false, picture);
    } else if (view.live()) {
        compose_screen_picture(console, video, cursor_on, picture);
    } else {
        view.compose(console.screen(), view_screen);
        compose_screen_picture(view_screen, console.control_glyph_table(), kNoPixels, false,
                               picture);
    }
}

}  // namespace kestrel
