/*
 * Finds a routine's name by its code, giving "?" without a row.
 */
#include "core/routine.h"

namespace kestrel {

std::string_view routine_name(Routine r) {
    const RoutineInfo* info = routine_info(static_cast<uint16_t>(r));
    return info ? info->name : "?";
}

}  // namespace kestrel
