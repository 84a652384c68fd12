/*
 * Builds the row menu that lists the profiles; the names move into a closure that hands out a copy
 * at each call.
 */
#include "app/phone_book.h"

namespace kestrel {

RowMenu phone_book(std::vector<std::string> profiles, std::string current, LineStatusRow& row,
                   RowMenu::Choose choose) {
    return RowMenu(
        {"Phone book (key, ESC closes):",
         "Phone book: the configuration file has no profiles; ESC closes"},
        OwnKey::PhoneBook, row, [profiles = std::move(profiles)] { return profiles; },
        std::move(choose), std::move(current));
}

}  // namespace kestrel
