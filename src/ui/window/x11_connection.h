#pragma once
// The window's connection to its X server, where SDL draws through X11. When that connection
// breaks (the server ends, the network goes), Xlib would end the process then and there: its
// I/O error handling prints a line and calls exit(1), whatever the program was doing. Watched
// instead, the loss is noted and Xlib's calls on the dead connection return doing nothing, so
// that the window's front end can end as when its window is closed.
//
// The front end polls the connection's descriptor with the lines' descriptors. SDL's own wait,
// woken from another thread, would go through a second connection of SDL's, whose loss would
// still end the process.

#include <SDL2/SDL.h>

#include <optional>
#include <string>

namespace kestrel {

class X11Connection {
  public:
    // The connection of `window`, watched from now on; none when SDL draws through another
    // window system.
    static std::optional<X11Connection> of(SDL_Window* window);

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }  // as in DISPLAY

    // Whether events wait in Xlib's queue or can be read without waiting; sends what Xlib holds
    // back for the server first.
    bool events_waiting() const;
    // Whether the connection has broken. From then on nothing may be asked of SDL's video:
    // not even closing the window, which would go through SDL's second connection.
    static bool lost();

  private:
    X11Connection(void* display, int fd, std::string name)
        : display_(display), fd_(fd), name_(std::move(name)) {}

    void* display_;
    int fd_;
    std::string name_;
};

}  // namespace kestrel
