#pragma once
// The phone book: kestrel's own pop-up (Ctrl Alt P, or at the start) that lists the profiles
// of the configuration file on the row below the status line, the one in use marked. Choosing
// one ends this run of the program, and kestrel starts the chosen profile as `kestrel --profile
// NAME` would: its line closes, the profile's setup file is read at the start and its line
// opens. ESC, or Ctrl Alt P again, closes the book and the run goes on.

#include <string>
#include <vector>

#include "app/row_menu.h"

namespace kestrel {

RowMenu phone_book(std::vector<std::string> profiles, std::string current, LineStatusRow& row,
                   RowMenu::Choose choose);

}  // namespace kestrel
