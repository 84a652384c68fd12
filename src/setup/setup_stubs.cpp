// Until the setup file, the setup screen and the filter editor exist: start-up takes the
// "no setup file" branch, and their keys do nothing.
#include "core/program.h"

namespace kestrel {

void Program::load_setup_at_start() {
    default_serial_config();
}
Entry Program::save_setup() {
    return Entry::LoopTop;
}
Entry Program::setup_command() {
    return Entry::KeyStage;
}
Entry Program::filter_editor() {
    return Entry::LoopTop;
}
void Program::close_file() {
    file_in_use_ = 0;
}

}  // namespace kestrel
