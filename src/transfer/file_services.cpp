// The file services: the one file of a transfer or of the recorded text, opened for reading or
// created, and moved in 128-byte records through the transfer buffer. Files go through the
// MS-DOS handle functions. A failure inside a dialogue's pop-up stays on the screen until a key
// is typed, as the pop-up closes when the command restarts; every failure leaves the host's
// cause in the machine's note, which the program's own texts do not tell.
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
void Program::take_file_handle(uint16_t handle, std::string_view name) {
    if (file_.open) m_.dos().files().close(file_.handle);
    file_.open = true;
    file_.handle = handle;
    file_.name = name;
}

// "cannot create OUT.TXT: read-only directory /srv/in": what failed and the cause that the file
// system gave for it.
void Program::note_file_failure(std::string_view what, std::string_view name) {
    const std::string& cause = m_.dos().files().last_cause();
    std::string note = std::string(what) + " " + std::string(name) + ": ";
    note += cause.empty() ? "the file system gave no cause" : cause;
    m_.progress().set_note(note);
}

// A failure's text, held in a pop-up until a key is typed, and its end.
void Program::show_file_failure(const char* text, const char* end) {
    print_text(text);
    if (popup_.saved_rows != 0) failure_pause();
    print_text(end);
}

bool Program::open_read_file(std::string_view name) {
    DosFileSystem& files = m_.dos().files();
    const DosResult<uint16_t> opened = files.open(name, OpenMode::Read);
    if (opened.error == DosError::FileNotFound) return false;
    if (opened.ok()) {
        const DosResult<uint32_t> end = files.seek(opened.value, 0, SeekFrom::End);
        if (end.ok() && files.seek(opened.value, 0, SeekFrom::Start).ok()) {
            take_file_handle(opened.value, name);
            file_.size = end.value;
            return true;
        }
        files.close(opened.value);
    }
    note_file_failure("cannot use", name);
    show_file_failure(kIncorrectFileName, kIncorrectFileNameEnd);
    jump(Entry::Restart);
}

bool Program::create_file_confirm(std::string_view name) {
    FindData found;
    if (m_.dos().files().find_first(name, 0, found).ok()) confirm_replace();
    return create_file(name);
}

void Program::confirm_replace() {
    for (;;) {
        print_text(kReplaceQuestion);
        const uint8_t key = m_.dos().read_key_raw();
        m_.dos().direct_output(key);
        if ((key | 0x20) == 'y') return;
        if ((key | 0x20) == 'n') {
            print_text(kCommandAborted);
            jump(Entry::Restart);
        }
        print_text(kAskAgain);
    }
}

bool Program::create_file(std::string_view name) {
    const DosResult<uint16_t> created = m_.dos().files().create(name, 0);
    if (!created.ok()) {
        note_file_failure("cannot create", name);
        show_file_failure(kDiskFull, kDiskFullEnd);
        file_in_use_ = 0;
        return false;
    }
    take_file_handle(created.value, name);
    return true;
}

// A read that fails counts as the end of the file.
uint16_t Program::read_record(uint16_t position) {
    if (!file_.open) return 0;
    const DosResult<uint16_t> r =
        m_.dos().files().read(file_.handle, &(*transfer_buffer_)[position], room_at(position));
    return r.ok() ? r.value : 0;
}

bool Program::write_record(uint16_t position) {
    if (!file_.open) return false;
    const DosResult<uint16_t> w =
        m_.dos().files().write(file_.handle, &(*transfer_buffer_)[position], room_at(position));
    if (w.ok() && w.value == kRecordSize) return true;
    note_file_failure("cannot write", file_.name);
    return false;
}

bool Program::write_bytes(const uint8_t* p, uint16_t n) {
    if (n == 0) return true;
    if (!file_.open) return false;
    const DosResult<uint16_t> w = m_.dos().files().write(file_.handle, p, n);
    if (w.ok() && w.value == n) return true;
    note_file_failure("cannot write", file_.name);
    return false;
}

void Program::close_file() {
    file_in_use_ = 0;
    if (!file_.open) return;
    m_.dos().files().close(file_.handle);
    file_.open = false;
}

}  // namespace kestrel
