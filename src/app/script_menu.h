#pragma once
// The menu of scripts: kestrel's own pop-up (Ctrl Alt L) that lists the scripts of the scripts
// folder (scripts_in(), read as it opens) on the row below the status line; choosing one starts
// it. ESC, or Ctrl Alt L again, closes it.

#include <string>

#include "app/row_menu.h"

namespace kestrel {

// `start` is given the chosen script's file.
RowMenu script_menu(const std::string& scripts_dir, LineStatusRow& row, RowMenu::Choose start);

}  // namespace kestrel
