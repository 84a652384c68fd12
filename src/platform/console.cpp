// The console: its parser on its screen, and its keyboard.
#include "platform/console.h"

namespace kestrel {

template class Z19Parser<ConsoleScreen>;

Console::Console(VideoMemory& video) : screen_(video, keyboard_), parser_(screen_) {}

void Console::write(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n;)
        i += write_run(data + i, n - i, false);
}

}  // namespace kestrel
