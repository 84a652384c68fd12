#include "ui/window/x11_connection.h"

#include <SDL2/SDL_syswm.h>

namespace kestrel {

namespace {

bool g_lost = false;  // Xlib calls its handlers on the thread of the failed call: the main one

// In place of Xlib's handler, which prints a line of its own. The exit handler that Xlib calls
// next ends the process, but for the window's connection, which has this one.
int note_io_error(Display*) {
    g_lost = true;
    return 0;
}

void note_io_error_exit(Display*, void*) {
    g_lost = true;
}

}  // namespace

std::optional<X11Connection> X11Connection::of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = info.info.x11.display;
    XSetIOErrorHandler(note_io_error);
    XSetIOErrorExitHandler(display, note_io_error_exit, nullptr);
    const char* name = DisplayString(display);
    return X11Connection(display, ConnectionNumber(display), name ? name : "");
}

bool X11Connection::events_waiting() const {
    return !g_lost && XEventsQueued(static_cast<Display*>(display_), QueuedAfterFlush) > 0;
}

bool X11Connection::lost() {
    return g_lost;
}

}  // namespace kestrel
