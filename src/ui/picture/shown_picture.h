#pragma once
// What a front end that draws pixels (the window, the page) shows: the monitor of the line while
// it is shown, else the screen as the scrollback's view has it: the live screen with its cursor
// and the 4010 plane, or rows kept from above it, which have no pixels.

#include "platform/console.h"
#include "platform/video_memory.h"
#include "ui/line_monitor.h"
#include "ui/picture/screen_picture.h"
#include "ui/scrollback.h"

namespace kestrel {

// `view_screen`: room for the screen the view composes while it is away from the live one.
void compose_shown_picture(LineMonitor* monitor, const ScrollbackView& view, const Console& console,
                           const VideoMemory& video, bool cursor_on, Screen& view_screen,
                           ScreenPicture& picture);

}  // namespace kestrel
