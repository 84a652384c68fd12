// The file services, through the MS-DOS handle functions. A failure inside a dialogue's pop-up
// stays on the screen until a key is typed, as the pop-up closes when the command restarts; every
// failure leaves the host's cause in the machine's note, which the program's own texts do not tell.
#include "core/file_services.h"

#include <algorithm>

#include "core/program.h"

namespace kestrel {

namespace {
constexpr uint16_t kRecordSize = 128;
constexpr size_t kBufferSize = sizeof(TransferBuffer);
constexpr const char kIncorrectFileName[] = "\r\nIncorrect file name";
constexpr const char kIncorrectFileNameEnd[] = "\r\n";
constexpr const char kDiskFull[] = "\r\nDisk is full . . . File not transfered";
constexpr const char kDiskFullEnd[] = "\r\n\n";
constexpr const char kReplaceQuestion[] = "\r\nFile already exists - Replace it (Y or N): ";
constexpr const char kCommandAborted[] = "\r\nCommand aborted\r\n\n";
constexpr const char kAskAgain[] =
    "\a\x1BK\x1B"
    "A";

// A record never runs past the end of the buffer.
uint16_t room_at(uint16_t position) {
    return static_cast<uint16_t>(std::min<size_t>(kRecordSize, kBufferSize - position));
}
}  // namespace

// Only one file is open at a time: a handle still open is closed before it is forgotten.
void FileServices::take_handle(uint16_t handle, std::string_view name) {
    if (open_) p_.machine().dos().files().close(handle_);
    open_ = true;
    handle_ = handle;
    name_ = name;
}

// "cannot create OUT.TXT: read-only directory /srv/in": what failed and the cause that the file
// system gave for it.
void FileServices::note_failure(std::string_view what, std::string_view name) {
    const std::string& cause = p_.machine().dos().files().last_cause();
    std::string note = std::string(what) + " " + std::string(name) + ": ";
    note += cause.empty() ? "the file system gave no cause" : cause;
    p_.machine().progress().set_note(note);
}

// A failure's text, held in a pop-up until a key is typed, and its end.
void FileServices::show_failure(const char* text, const char* end) {
    p_.print_text(text);
    if (p_.popup().saved_rows != 0) p_.failure_pause();
    p_.print_text(end);
}

bool FileServices::open_read_file(std::string_view name) {
    DosFileSystem& files = p_.machine().dos().files();
    const DosResult<uint16_t> opened = files.open(name, OpenMode::Read);
    if (opened.error == DosError::FileNotFound) return false;
    if (opened.ok()) {
        const DosResult<uint32_t> end = files.seek(opened.value, 0, SeekFrom::End);
        if (end.ok() && files.seek(opened.value, 0, SeekFrom::Start).ok()) {
            take_handle(opened.value, name);
            size_ = end.value;
            return true;
        }
        files.close(opened.value);
    }
    note_failure("cannot use", name);
    show_failure(kIncorrectFileName, kIncorrectFileNameEnd);
    p_.jump(Entry::Restart);
}

bool FileServices::create_file_confirm(std::string_view name) {
    if (file_exists(name)) confirm_replace();
    return create_file(name);
}

bool FileServices::file_exists(std::string_view name) {
    FindData found;
    return p_.machine().dos().files().find_first(name, 0, found).ok();
}

void FileServices::confirm_replace() {
    if (!replace_confirmed()) p_.jump(Entry::Restart);
}

bool FileServices::replace_confirmed() {
    for (;;) {
        p_.print_text(kReplaceQuestion);
        const uint8_t key = p_.machine().dos().read_key_raw();
        p_.machine().dos().direct_output(key);
        if ((key | 0x20) == 'y') return true;
        if ((key | 0x20) == 'n') {
            p_.print_text(kCommandAborted);
            return false;
        }
        p_.print_text(kAskAgain);
    }
}

std::optional<int64_t> FileServices::file_time() const {
    if (!open_) return std::nullopt;
    const DosResult<int64_t> t = p_.machine().dos().files().file_time(handle_);
    if (!t.ok()) return std::nullopt;
    return t.value;
}

bool FileServices::set_file_time(int64_t seconds) {
    return open_ && p_.machine().dos().files().set_file_time(handle_, seconds).ok();
}

bool FileServices::create_file(std::string_view name) {
    const DosResult<uint16_t> created = p_.machine().dos().files().create(name, 0);
    if (!created.ok()) {
        note_failure("cannot create", name);
        show_failure(kDiskFull, kDiskFullEnd);
        in_use_ = FileUse::none;
        return false;
    }
    take_handle(created.value, name);
    return true;
}

// A read that fails counts as the end of the file.
uint16_t FileServices::read_record(uint16_t position) {
    if (!open_) return 0;
    const DosResult<uint16_t> r =
        p_.machine().dos().files().read(handle_, &(*buffer_)[position], room_at(position));
    return r.ok() ? r.value : 0;
}

bool FileServices::write_record(uint16_t position) {
    if (!open_) return false;
    const DosResult<uint16_t> w =
        p_.machine().dos().files().write(handle_, &(*buffer_)[position], room_at(position));
    if (w.ok() && w.value == kRecordSize) return true;
    note_failure("cannot write", name_);
    return false;
}

bool FileServices::write_bytes(const uint8_t* p, uint16_t n) {
    if (n == 0) return true;
    if (!open_) return false;
    const DosResult<uint16_t> w = p_.machine().dos().files().write(handle_, p, n);
    if (w.ok() && w.value == n) return true;
    note_failure("cannot write", name_);
    return false;
}

void FileServices::close_file() {
    in_use_ = FileUse::none;
    if (!open_) return;
    p_.machine().dos().files().close(handle_);
    open_ = false;
}

}  // namespace kestrel
