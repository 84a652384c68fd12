/*
 * Builds the texts that tell the user how a run ended, from state the caller passes in. The
 * functions share nothing and print nothing; each returns whole lines with their newlines. The
 * setup file and note reports return an empty string when there is nothing to tell, while the
 * other two always give a line.
 */
#include "app/end_report.h"

#include <vector>

#include "ui/screen_dump.h"

namespace kestrel {

std::string hangup_report(const std::string& spec, const std::string& ending, int status,
                          const Screen& screen) {
    std::string report;
    if (status != 0) {
        std::vector<std::string> rows;
        // Goes up from row 23, so that the lowest rows win when more than four hold text; empty
        // ones do not count towards the four. With text in rows 2, 5, 9, 10 and 23, row 2 is left
        // out.
        for (int row = Screen::kStatusRow - 1; row >= 0 && rows.size() < kShownRows; --row) {
            std::string text = screen_row_text(screen, row);
            if (!text.empty()) rows.push_back(std::move(text));
        }
        // The rows were gathered bottom first, so they are turned back into screen order.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            report += *it + "\n";
    }
    report += "kestrel: " + spec + " " + ending + "\n";
    return report;
}

std::string ended_key_wait_report(bool at_start_up, const std::string& prompt) {
    std::string report = "kestrel: standard input ended while kestrel waited for a key";
    if (at_start_up) report += " at start-up";
    if (!prompt.empty()) report += " (\"" + prompt + "\")";
    return report + "; it ended as EXIT does\n";
}

std::string setup_file_report(const SetupFileState& setup) {
    std::string why;
    // Tested first because this case ended the run, so no wording about a setup used instead fits
    // it.
    if (setup.read_failed) {
        why = "could not be read; kestrel ended";
    } else if (setup.opened == SetupOpen::Unusable) {
        switch (setup.open_error) {
            case DosError::AccessDenied:
                why = "cannot be read (a directory, not a file, or no permission)";
                break;
            case DosError::InvalidDrive:
                why = "names a drive that does not exist";
                break;
            default:
                why = "names a directory that does not exist";
                break;
        }
        why += "; the built-in setup was used";
    } else if (setup.opened != SetupOpen::Found) {
        // How the load went counts only for a file that was found, so this test stands before
        // those of the load result.
        return "";
    } else if (setup.load == SetupLoad::NotSetupFile) {
        why = "is not a setup file (" + setup.held + "); the built-in setup was used";
    } else if (setup.load == SetupLoad::KeysOnly) {
        why =
            "has an older layout: its key messages were taken over, the rest of the setup is "
            "the built-in one; Shift F1 saves it in the current layout";
    } else if (setup.load == SetupLoad::Oldest) {
        why =
            "has the oldest layout, whose key messages cannot be taken over; the built-in setup "
            "was used";
    } else {
        return "";
    }
    return "kestrel: the setup file " + setup.name + " " + why + "\n";
}

std::string note_report(std::string_view note) {
    if (note.empty()) return "";
    return "kestrel: " + std::string(note) + "\n";
}

}  // namespace kestrel
