#pragma once
// How control moves between routines and the main loop. A hook returns a Flow: the character
// in hand (go on) or an entry point of the loop. Deep chains (a command's dialogue, a file
// write that ends a transfer) throw a Jump instead, which only the main loop catches. Going to
// an entry point abandons whatever chain of routines was running.

#include <cstdint>

namespace kestrel {

// The keyboard side's "no character in this pass".
constexpr uint8_t kNoChar = 0xFF;

enum class Entry : uint8_t {
    None,               // go on with the character in hand
    LoopTop,            // begin a new pass with the receive stage
    KeyStage,           // continue the pass at the key stage
    SendStage,          // continue the pass at the send stage with the character in hand
    Restart,            // drop everything pending, idle key source, close a pop-up
    RestartKeepSource,  // re-derive the hooks and reset per-run state, keep the key source
    AbortToKeyboard,    // "Keyboard now in control.", close the transfer file, restart
    IoError,            // "I/O ERROR OCCURED", then abort to the keyboard
    NoAckAbort,         // "External Computer did not acknowledge data", then abort
};

struct Flow {
    uint8_t ch;
    Entry entry = Entry::None;
};

struct Jump {
    Entry entry;
};

// The program has ended with this exit status.
struct ProgramEnd {
    int status;
};

}  // namespace kestrel
