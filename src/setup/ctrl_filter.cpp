// The control-code filter of the receive stage.
#include "core/program.h"
#include "setup/setup.h"

namespace kestrel {

// A substitute is handed on as it is; it is not looked up again.
Flow Setup::ctrl_filter(uint8_t ch) {
    if (ch >= 0x20) return {ch};
    const uint8_t substitute = rec_.filter_table()[ch];
    if (substitute == 0) return {ch, Entry::LoopTop};
    return {substitute};
}

}  // namespace kestrel
