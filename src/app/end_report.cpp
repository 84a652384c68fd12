#include "app/end_report.h"

#include <vector>

#include "ui/screen_dump.h"

namespace kestrel {

std::string hangup_report(const std::string& spec, const std::string& ending, int status,
                          const Screen& screen) {
    std::string report;
    if (status != 0) {
        std::vector<std::string> rows;
        for (int row = Screen::kStatusRow - 1; row >= 0 && rows.size() < kShownRows; --row) {
            std::string text = screen_row_text(screen, row);
            if (!text.empty()) rows.push_back(std::move(text));
        }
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

std::string setup_file_report(const std::string& name, SetupOpen opened, DosError error,
                              bool read_failed) {
    std::string why;
    if (read_failed) {
        why = "could not be read; kestrel ended";
    } else if (opened == SetupOpen::Unusable) {
        switch (error) {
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
    } else {
        return "";
    }
    return "kestrel: the setup file " + name + " " + why + "\n";
}

}  // namespace kestrel
