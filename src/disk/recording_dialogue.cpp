// Shift F8: the recorded text saved to a file the user names, or discarded.
#include <optional>
#include <string>

#include "core/program.h"
#include "disk/recording_commands.h"

namespace kestrel {

namespace {
constexpr const char kSavePrompt[] =
    "Enter name of the file to be filled with recorded text \r\n"
    "or RETURN to discard recorded text: ";
constexpr int kStatusColumn = 50;
constexpr int kPopupRows = 5;
}  // namespace

Entry RecordingCommands::save_recording() {
    // One file at a time: a transfer file still open is ended first.
    if (p_.files().in_use() == FileUse::transfer) p_.parts().finish_file_in_use();
    p_.status_field(kStatusColumn, "         ");
    p_.open_popup(kPopupRows, true);
    std::optional<LineEntry> named;
    const FileUse in_use = p_.files().in_use();
    switch (p_.parts().lines().prompt_open_file(kSavePrompt, &named)) {
        case OpenResult::Cancelled:
            p_.files().set_in_use(FileUse::none);
            p_.recording().reset();
            return Entry::Restart;
        case OpenResult::Opened:
            p_.files().close_file();
            p_.files().set_in_use(in_use);
            break;
        case OpenResult::NotFound:
            break;
    }
    return save_to(std::string(named->text));
}

}  // namespace kestrel
