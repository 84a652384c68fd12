/*
 * Sets up a RowMenu over a folder's scripts; its callbacks hold copies of the path, as they
 * outlive the call.
 */
#include "app/script_menu.h"

#include "app/script_files.h"

namespace kestrel {

RowMenu script_menu(const std::string& scripts_dir, LineStatusRow& row, RowMenu::Choose start) {
    return RowMenu(
        {"Scripts (key, ESC closes):", "Scripts: none in " + scripts_dir + "; ESC closes"},
        OwnKey::Scripts, row, [scripts_dir] { return scripts_in(scripts_dir); },
        [scripts_dir, start = std::move(start)](const std::string& name) {
            // Puts back the ending that scripts_in() cut off.
            start(scripts_dir + "/" + name + ".lua");
        });
}

}  // namespace kestrel
