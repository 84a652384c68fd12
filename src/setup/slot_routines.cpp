#include "setup/slot_routines.h"

namespace kestrel {

bool slot_may_hold(Slot slot, uint16_t code) {
    // The slots that park a routine start empty.
    if (code == 0)
        return slot == Slot::saved_send_source || slot == Slot::saved_receive_sink ||
               slot == Slot::deferred_send_source;
    const RoutineInfo* info = routine_info(code);
    return info && (info->slots & slot_bit(slot)) != 0;
}

}  // namespace kestrel
