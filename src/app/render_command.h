#pragma once
// `kestrel render [options] [SETUP-FILE] IN`: replays a file of received bytes through the
// program and writes what the screen then shows (PBM of the graphics plane, PNG of the whole
// screen, the rows as text).

namespace kestrel {

// argv[0] is "render". Returns the exit status.
int render_command(int argc, const char* const* argv);

}  // namespace kestrel
