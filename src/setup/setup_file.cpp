// The setup file at start-up: its name from the command line, opening and loading it into the
// setup record (taking over the key messages of older layouts, refusing a file that holds no
// setup record), and what start-up does with the result.
#include <cstring>
#include <string>

#include "core/program.h"
#include "setup/setup.h"
#include "setup/setup_menu.h"
#include "setup/slot_routines.h"

namespace kestrel {

namespace {
constexpr uint16_t kFormatSize = 2;
constexpr uint16_t kOldestFormat = 0x0100;  // below it, nothing but the format word is taken
constexpr uint16_t kKeysOnlySize = 1022;    // offsets 002h..3FFh: key messages and next_tag
constexpr int kEndOfProgramStatus = 1;

constexpr const char kIncorrectFileName[] = "\r\nIncorrect file name\r\n";
constexpr const char kLoadError[] = "\r\nERROR in loading USER DEFINED KEYS\r\n";
constexpr const char kKeysTakenOver[] =
    "\r\nThis version of KESTREL requires a new Communications Setup file to be created.\r\n"
    "The key definitions from the current setup file have been loaded, but\r\n"
    "you MUST do the following:\r\n\n"
    "1) Use SHIFT-F11 (CTRL F1 on Z-200) to select desired communications setup.\r\n"
    "2) SAVE the new setup with SHIFT-F1.\r\n\n"
    "Press any key to continue.";
constexpr const char kKeysLost[] =
    "\r\nThis version of KESTREL requires a new Communications Setup file to be created.\r\n"
    "Current file is in an old format, you must redefine your new key sequences.\r\n"
    "with the new key sequence editor.\r\n\n"
    "Press any key to continue.";
constexpr const char kNotSetupFile[] = " is not a setup file: ";
constexpr const char kBuiltInUsed[] =
    ".\r\nThe built-in key definitions and communications setup are used;\r\n"
    "SHIFT-F1 would save them over the file.\r\n\n"
    "Press any key to continue.";

// Text as an editor leaves it: printable characters (UTF-8 ones too) and line ends.
bool is_text(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F)
            return false;
    }
    return true;
}

// What a file that is no setup file holds, from its size and the bytes read at its start.
std::string what_it_holds(uint32_t size, const uint8_t* start, size_t read) {
    const uint32_t bytes = size > read ? size : static_cast<uint32_t>(read);
    const std::string count = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    return "it holds " + count + (is_text(start, read) ? " of text" : ", no setup record");
}

}  // namespace

SetupOpen Setup::open_setup_file() {
    const std::string_view tail = m_.dos().command_tail();
    if (!tail.empty()) file_.name = std::string(tail.substr(1));
    const DosResult<uint16_t> opened = m_.dos().files().open(file_.name, OpenMode::Read);
    file_.open_error = opened.error;
    if (opened.error == DosError::FileNotFound) return file_.opened = SetupOpen::NotFound;
    if (!opened.ok()) {
        p_.print_text(kIncorrectFileName);
        return file_.opened = SetupOpen::Unusable;
    }
    file_.handle = opened.value;
    DosFileSystem& files = m_.dos().files();
    const DosResult<uint32_t> end = files.seek(opened.value, 0, SeekFrom::End);
    file_.size = end.ok() ? end.value : 0;
    files.seek(opened.value, 0, SeekFrom::Start);
    return file_.opened = SetupOpen::Found;
}

// The file is read into a copy of the record, which replaces the record only when reading
// succeeded; a file longer than the record gives the record's length. Every layout that has
// key messages keeps them first, in the key message area's layout: a file of another format
// word whose key message area is not intact, or one of a single byte, is no setup file, and
// nothing of it is taken.
SetupLoad Setup::load_setup() {
    DosFileSystem& files = m_.dos().files();
    const uint16_t handle = file_.handle;
    std::array<uint8_t, SetupRecord::kSize> image;
    std::memcpy(image.data(), rec_.data(), image.size());
    auto read = [&](uint16_t at, uint16_t n) {
        DosResult<uint16_t> r = files.read(handle, image.data() + at, n);
        if (!r.ok()) files.close(handle);
        return r;
    };

    auto not_setup_file = [&](size_t read_bytes) {
        files.close(handle);
        file_.held = what_it_holds(file_.size, image.data(), read_bytes);
        return SetupLoad::NotSetupFile;
    };

    const DosResult<uint16_t> word = read(0, kFormatSize);
    if (!word.ok()) return SetupLoad::ReadError;
    // One byte is no format word. An empty file, which has nothing to lose (a save that found
    // the disk full leaves one), is a current record that holds nothing.
    if (word.value == 1) return not_setup_file(word.value);
    const uint16_t format = static_cast<uint16_t>(image[0] | image[1] << 8);
    SetupLoad result;
    uint16_t loaded = word.value;
    if (format == SetupRecord::kFormat) {
        const DosResult<uint16_t> rest = read(kFormatSize, SetupRecord::kSize - kFormatSize);
        if (!rest.ok()) return SetupLoad::ReadError;
        loaded = static_cast<uint16_t>(loaded + rest.value);
        result = SetupLoad::Current;
    } else if (format < kOldestFormat) {
        result = SetupLoad::Oldest;
    } else {
        // Past a short file's end the area is free space, as in a file that fills it.
        std::memset(image.data() + SetupRecord::kKeyMessageArea, ' ',
                    SetupRecord::kKeyMessageAreaSize);
        const DosResult<uint16_t> keys = read(kFormatSize, kKeysOnlySize);
        if (!keys.ok()) return SetupLoad::ReadError;
        loaded = static_cast<uint16_t>(loaded + keys.value);
        if (!SetupRecord::key_area_intact(image.data() + SetupRecord::kKeyMessageArea))
            return not_setup_file(loaded);
        result = SetupLoad::KeysOnly;
    }
    files.close(handle);
    std::memcpy(rec_.data(), image.data(), image.size());
    rec_.note_hooks_changed();
    rec_.set_format(SetupRecord::kFormat);
    file_.loaded = loaded;
    check_loaded_record();
    return result;
}

// What a damaged file could bring in is put right: routines outside their slots, choices
// outside their items, a key message area without its entries.
void Setup::check_loaded_record() {
    const SetupRecord built_in;
    for (Slot s : kAllSlots)
        if (!slot_may_hold(s, rec_.hook_code(s))) rec_.set_hook_code(s, built_in.hook_code(s));
    for (int i = 0; i < kSetupMenu.count; ++i) {
        const SetupItem& item = *kSetupMenu.items[i];
        if (rec_[item.choice] >= item.choice_count) rec_[item.choice] = built_in[item.choice];
    }
    if (!rec_.key_messages_intact() || !rec_.add_missing_history_entry()) rec_.reset_key_messages();
    if (rec_[Field::next_tag] == 0) rec_[Field::next_tag] = 1;
}

void Setup::load_setup_at_start() {
    switch (open_setup_file()) {
        case SetupOpen::NotFound:
        case SetupOpen::Unusable:
            p_.default_serial_config();
            return;
        case SetupOpen::Found:
            break;
    }
    switch (file_.load = load_setup()) {
        case SetupLoad::ReadError:
            file_.read_failed = true;
            p_.print_text(kLoadError);
            p_.leave_to_dos();
            throw ProgramEnd{kEndOfProgramStatus};
        case SetupLoad::KeysOnly:
            p_.print_text(kKeysTakenOver);
            wait_for_key_at_start();
            p_.default_serial_config();
            return;
        case SetupLoad::Oldest:
            p_.print_text(kKeysLost);
            wait_for_key_at_start();
            p_.default_serial_config();
            return;
        case SetupLoad::NotSetupFile:
            p_.print_text("\r\n");
            p_.print(file_.name);
            p_.print_text(kNotSetupFile);
            p_.print(file_.held);
            p_.print_text(kBuiltInUsed);
            wait_for_key_at_start();
            p_.default_serial_config();
            return;
        case SetupLoad::Current:
            start_with_loaded_setup();
            return;
    }
}

// A start-up text stays until a key is typed. The key is left for the main loop: a function
// key arrives whole, so the key a text asks for (Ctrl F1 for the setup screen) does its work,
// and no part of it reaches the host.
void Setup::wait_for_key_at_start() {
    m_.con_peek();
}

// The line goes to the port the record names, with the record's configuration. A file that
// ends before the configuration does gets the default one; the port address always follows
// the port choice, so that a file from the other machine type still finds its port.
void Setup::start_with_loaded_setup() {
    if (file_.loaded < SetupRecord::kSerialConfigEnd) p_.fill_default_serial_config();
    const PortId port = rec_[Field::port_option] == 0 ? PortId::J1 : PortId::J2;
    SerialConfig config = rec_.serial_config();
    config.set_port_address(p_.port_address(port));
    rec_.set_serial_config(config);
    rec_.set_break_port(static_cast<uint16_t>(p_.port_address(port) + 3));
    line_.line_port = port;
    if (port == PortId::J1) p_.mark_restore_printer();
    const SerialConfig& compared =
        port == PortId::J1 ? p_.machine_state().found_printer : p_.machine_state().found_line;
    line_.user_format = config.bytes[6];
    // The line device itself must end up on this configuration too: on J1 it still holds
    // J2's when the printer device's matches.
    if (config != compared || config != m_.line_get_config()) {
        p_.apply_serial_config();
        p_.mark_restore_line();
    }
}

}  // namespace kestrel
