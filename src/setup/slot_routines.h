#pragma once
// The routines each hook slot may hold: those the program itself ever stores there. A setup
// file brings in only these; anything else in a slot becomes the slot's built-in routine.

#include <cstdint>

#include "core/setup_record.h"

namespace kestrel {

// True when `code` is a routine the program stores in `slot`, or 0 in a parked slot that starts
// empty.
bool slot_may_hold(Slot slot, uint16_t code);

}  // namespace kestrel
