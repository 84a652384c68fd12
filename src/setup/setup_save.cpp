// Shift F1: the setup record written to the setup file, byte for byte. The save uses a file of
// its own, so that a transfer file that is open stays open.
#include "core/program.h"

namespace kestrel {

namespace {
constexpr int kDialogueRows = 5;
// The empty row between the question and a failure, for the pause that lets it be read.
constexpr int kFailurePauseRow = 12;
constexpr const char kSaveQuestion[] =
    "Definable Key definitions and Communications Setup to be saved in\r\n";
constexpr const char kConfirm[] = " - Confirm (Y or N): ";
constexpr const char kCommandAborted[] = "\r\nCommand aborted\r\n\n";
constexpr const char kIncorrectFileName[] = "\r\nIncorrect file name\r\n";
constexpr const char kDiskFull[] = "\r\nDisk is full . . . File not transfered\r\n\n";
}  // namespace

Entry Program::save_setup() {
    open_popup(kDialogueRows, true);
    print_text(kSaveQuestion);
    print(setup_file_.name);
    print_text(kConfirm);
    if (!ask_yes()) {
        print_text(kCommandAborted);
        close_popup();
        return Entry::LoopTop;
    }
    print_text("\r\n");

    DosFileSystem& files = m_.dos().files();
    const DosResult<uint16_t> existing = files.open(setup_file_.name, OpenMode::Read);
    if (existing.ok()) {
        files.close(existing.value);
    } else if (existing.error != DosError::FileNotFound) {
        print_text(kIncorrectFileName);
        press_any_key(kFailurePauseRow);
        return Entry::Restart;
    }
    bool saved = false;
    const DosResult<uint16_t> created = files.create(setup_file_.name, 0);
    if (created.ok()) {
        const DosResult<uint16_t> written =
            files.write(created.value, rec_.data(), SetupRecord::kSize);
        files.close(created.value);
        saved = written.ok() && written.value == SetupRecord::kSize;
    }
    if (!saved) {
        print_text(kDiskFull);
        press_any_key(kFailurePauseRow);
        return Entry::LoopTop;
    }
    close_popup();
    return Entry::LoopTop;
}

}  // namespace kestrel
