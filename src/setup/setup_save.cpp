// Shift F1: the setup record written to the setup file, byte for byte. The save uses a file of
// its own, so that a transfer file that is open stays open.
#include "core/program.h"
#include "setup/setup.h"

namespace kestrel {

namespace {
constexpr int kDialogueRows = 5;
constexpr const char kSaveQuestion[] =
    "Definable Key definitions and Communications Setup to be saved in\r\n";
constexpr const char kConfirm[] = " - Confirm (Y or N): ";
constexpr const char kCommandAborted[] = "\r\nCommand aborted\r\n\n";
constexpr const char kIncorrectFileName[] = "Incorrect file name";
constexpr const char kDiskFull[] = "Disk is full . . . File not transfered";
constexpr const char kPressAnyKey[] = "  Press any key to continue";

// A failure stays on the pop-up's last free row, where the cursor is, until a key is typed. The
// key is used up, not sent to the host; what the host sends meanwhile waits in the receive
// area.
void show_failure(Program& p, const char* text) {
    p.print_text(text);
    p.print_text(kPressAnyKey);
    p.machine().dos().read_key_raw();
}
}  // namespace

Entry Setup::save_setup() {
    p_.open_popup(kDialogueRows, true);
    p_.print_text(kSaveQuestion);
    p_.print(file_.name);
    p_.print_text(kConfirm);
    if (!p_.ask_yes()) {
        p_.print_text(kCommandAborted);
        p_.close_popup();
        return Entry::LoopTop;
    }
    p_.print_text("\r\n");

    DosFileSystem& files = m_.dos().files();
    const DosResult<uint16_t> existing = files.open(file_.name, OpenMode::Read);
    if (existing.ok()) {
        files.close(existing.value);
    } else if (existing.error != DosError::FileNotFound) {
        show_failure(p_, kIncorrectFileName);
        return Entry::Restart;
    }
    bool saved = false;
    // The key messages may hold logon passwords: a new setup file is for its owner alone.
    const DosResult<uint16_t> created = files.create(file_.name, 0, NewFileAccess::OwnerOnly);
    if (created.ok()) {
        const DosResult<uint16_t> written =
            files.write(created.value, rec_.data(), SetupRecord::kSize);
        files.close(created.value);
        saved = written.ok() && written.value == SetupRecord::kSize;
    }
    if (!saved) {
        show_failure(p_, kDiskFull);
        p_.close_popup();
        return Entry::LoopTop;
    }
    p_.close_popup();
    return Entry::LoopTop;
}

}  // namespace kestrel
