// Shift F8: the recorded text saved to a file the user names, or discarded.
#include "core/program.h"
#include "disk/recording.h"

namespace kestrel {

// Placeholder until the line input exists: the recorded text is discarded.
Entry Recording::save_recording() {
    p_.status_field(50, "         ");
    p_.file_in_use() = 0;
    reset();
    return Entry::Restart;
}

}  // namespace kestrel
