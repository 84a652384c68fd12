#pragma once
// The routines a hook slot can hold, made from the one table of them (routine_table.h). Each
// value is the routine's 16-bit code, which is also how a slot stores it in the setup file, so
// a slot's bytes in memory are its bytes on disk.

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/flow.h"
#include "core/routine_table.h"

namespace kestrel {

#define KESTREL_ROUTINE_ENUM(name, code, owner, slots) name = code,
#define KESTREL_NO_SLOTS(slot) 0
enum class Routine : uint16_t { KESTREL_ROUTINES(KESTREL_ROUTINE_ENUM, KESTREL_NO_SLOTS) };
#undef KESTREL_ROUTINE_ENUM

// The part that runs a routine.
enum class RoutineOwner : uint8_t { core, tek, transfer, keys, setup };

struct RoutineInfo {
    Routine routine;
    std::string_view name;
    RoutineOwner owner;
    uint32_t slots;  // slot_bit of each slot the program stores it in
};

#define KESTREL_ROUTINE_INFO(name, code, owner, slots) \
    RoutineInfo{Routine::name, #name, RoutineOwner::owner, slots},
#define KESTREL_SLOT_BIT(slot) slot_bit(Slot::slot)
// Every routine with its name, in the order of the code table.
inline constexpr RoutineInfo kRoutines[] = {
    KESTREL_ROUTINES(KESTREL_ROUTINE_INFO, KESTREL_SLOT_BIT)};
#undef KESTREL_ROUTINE_INFO

// The row of `code`, or null when it names no routine.
constexpr const RoutineInfo* routine_info(uint16_t code) {
    for (const RoutineInfo& r : kRoutines)
        if (static_cast<uint16_t>(r.routine) == code) return &r;
    return nullptr;
}
// True when `code` names a routine of the table.
constexpr bool is_routine_code(uint16_t code) {
    return routine_info(code) != nullptr;
}
std::string_view routine_name(Routine r);

// What a routine's function gives, as the hook's result: a Flow as it is, a character as the
// character in hand, nothing as the character it got.
template <typename Run>
Flow routine_result(uint8_t ch, Run&& run) {
    using Result = decltype(run());
    if constexpr (std::is_void_v<Result>) {
        run();
        return {ch};
    } else if constexpr (std::is_same_v<Result, Flow>) {
        return run();
    } else {
        return {static_cast<uint8_t>(run())};
    }
}

// Each routine's row in the table, from 0.
#define KESTREL_ROUTINE_ROW(name, code, owner, slots) name,
enum class RoutineRow : uint8_t { KESTREL_ROUTINES(KESTREL_ROUTINE_ROW, KESTREL_NO_SLOTS) };
#undef KESTREL_ROUTINE_ROW

// The routine R run as its part's member function of the same name. A part befriends this
// (KESTREL_RUNS_ROUTINES) so that its routines may stay private.
#define KESTREL_ROUTINE_RUN(name, code, owner, slots)             \
    if constexpr (R == Routine::name) {                           \
        return routine_result(ch, [&] { return part.name(ch); }); \
    } else
template <Routine R, typename Part>
Flow run_routine(Part& part, uint8_t ch) {
    KESTREL_ROUTINES(KESTREL_ROUTINE_RUN, KESTREL_NO_SLOTS) {
        return {ch};
    }
}
#undef KESTREL_ROUTINE_RUN

// The one switch of the hook dispatch: a routine of `Owner` runs on `part`; a routine of
// another owner goes to `other`, with its owner and its row.
#define KESTREL_ROUTINE_CASE(name, code, owner, slots)               \
    case Routine::name:                                              \
        if constexpr (Owner == RoutineOwner::owner) {                \
            return run_routine<Routine::name>(part, ch);             \
        } else {                                                     \
            return other(RoutineOwner::owner, RoutineRow::name, ch); \
        }
template <RoutineOwner Owner, typename Part, typename Other>
Flow dispatch_routine(Part& part, Routine r, uint8_t ch, Other&& other) {
    switch (r) { KESTREL_ROUTINES(KESTREL_ROUTINE_CASE, KESTREL_NO_SLOTS) }
    return {ch};
}
#undef KESTREL_ROUTINE_CASE
#undef KESTREL_NO_SLOTS

#define KESTREL_RUNS_ROUTINES           \
    template <Routine R, typename Part> \
    friend Flow run_routine(Part& part, uint8_t ch)

}  // namespace kestrel
