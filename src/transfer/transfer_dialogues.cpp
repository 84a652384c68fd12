// The three transfer commands: Shift F3 and Shift F5 send a file, Shift F4 receives one. Each
// asks in a pop-up for the file, the command string for the host and the string that ends
// the file, then starts the selected protocol.
#include <optional>
#include <string>

#include "core/program.h"
#include "transfer/transfer.h"

namespace kestrel {

namespace {

constexpr const char kPromptQuestion[] =
    "This command will SEND a file to a computer which returns a prompt character \r\n"
    "when ready to recieve the next line of text.\r\n\nEnter the prompt character: ";

constexpr const char kSendDialogue[] =
    "To SEND a file:\r\n"
    "1) Enter the name of the file to send,\r\n"
    "2) The command you wish sent to the computer to allow it to accept\r\n"
    "    your file, and\r\n"
    "3) A character string to be sent to the computer to cause it to store\r\n"
    "    your file.\r\n\n"
    "The last two are optional, enter only RETURN if nothing is to be sent.\r\n"
    "If you wish to cancel this command enter only RETURN for the filename next.\r\n\n"
    "Enter name of the Z-100 or Z-200 file to send: ";

constexpr const char kReceiveDialogue[] =
    "To RECEIVE a file:\r\n"
    "1) Enter the name of the file to store the data,\r\n"
    "2) The command to be sent to the computer to start data transmission, and \r\n"
    "3) A character string which when received will indicate the end of file.\r\n\n"
    "The later is optional.  Entering a CTRL-Z from the keyboard will\r\n"
    "terminate the file at any time during or after the transmission.\r\n"
    "If you wish to cancel this command enter only RETURN for the filename next.\r\n\n"
    "Enter name of the Z-100 or Z-200 file to be filled: ";

constexpr const char kSendCommandQuestion[] =
    "\r\nEnter command to external computer to accept data transmission:\r\n";
constexpr const char kTerminateQuestion[] =
    "\r\nEnter character string to terminate external computer file: \r\n";
constexpr const char kReceiveCommandQuestion[] =
    "\r\nEnter command to external computer to start data transmission:\r\n";
constexpr const char kEndOfFileQuestion[] = "\r\nEnter End-of-File character string: \r\n";

constexpr int kDialogueRows = 17;
constexpr int kPromptRows = 6;
constexpr int kPressAnyKeyRow = 19;

// Replaces the whole text, so nothing of an earlier transfer's string survives. A missing line and
// an empty one end alike, with length 0 and given false. Input longer than the array is cut
// without a message: of 1,500 characters the first 1,024 are kept.
void take_text(TransferText& t, std::optional<std::string_view> text) {
    t = TransferText{};
    if (!text) return;
    const size_t n = text->size() < t.bytes.size() ? text->size() : t.bytes.size();
    for (size_t i = 0; i < n; ++i)
        t.bytes[i] = static_cast<uint8_t>((*text)[i]);
    t.length = static_cast<uint16_t>(n);
    t.given = n > 0;
}

// The result is a view, not a copy. The callers pass it to take_text within the same expression,
// while the temporary LineEntry still exists; keeping the view for longer would not be sound.
std::optional<std::string_view> text_of(const std::optional<LineEntry>& line) {
    if (!line) return std::nullopt;
    return line->text;
}

// Keeps just the one-byte tag of the command line, so that its text can be looked up with
// find_entry after the next question has been answered.
std::optional<uint8_t> tag_of(const std::optional<LineEntry>& line) {
    if (!line) return std::nullopt;
    return line->tag;
}

}  // namespace

// The file-name step of a Ymodem send: a line of names and wildcards, blank-separated, the
// first file found opened.
OpenResult Transfer::prompt_batch(const char* prompt) {
    p_.print_text(prompt);
    const std::optional<LineEntry> line = p_.parts().lines().line_input();
    if (!line) {
        p_.print_text("\r\nCommand aborted\r\n\n");
        return OpenResult::Cancelled;
    }
    std::vector<std::string> files = batch_files(line->text);
    // The empty test must come first, since it guards files[0]. Only the first name is tried here:
    // if it does not open, the answer is NotFound even when later names exist, and the previous
    // batch list stays as it was.
    if (files.empty() || !p_.files().open_read_file(files[0])) return OpenResult::NotFound;
    // Done after the open succeeded, because set_batch puts the next index at 1: with three names,
    // number 0 is the file already open and number 1 follows it.
    set_batch(std::move(files));
    return OpenResult::Opened;
}

Entry Transfer::send_file_xon_xoff() {
    return send_command(true, false);
}

Entry Transfer::send_file_prompted() {
    return send_command(false, true);
}

Entry Transfer::send_command(bool xon_xoff, bool prompted) {
    // finish_file_in_use does not return, so everything below runs with no file in use.
    if (p_.files().in_use() != FileUse::none) finish_file_in_use();
    const bool program = protocol().program;
    if (program && program_missing(true)) return Entry::Restart;
    // A protocol program paces itself: no prompt character is asked.
    if (program) prompted = false;
    // Must follow the clearing of prompted above, or prompt_pacing would be switched on for a
    // protocol program.
    prepare_send(xon_xoff, prompted);
    DialogueLines& lines = p_.parts().lines();
    if (prompted) {
        p_.parts().tek_leave_quiet();
        p_.open_popup(kPromptRows, true);
        p_.print_text(kPromptQuestion);
        s_.prompt_char = p_.machine().con_get();
        p_.show_caret_char(s_.prompt_char);
        p_.print_text("\r\n");
        p_.close_popup();
    }
    p_.parts().tek_leave_quiet();
    p_.open_popup(kDialogueRows, true);
    std::optional<LineEntry> named;
    // The batch branch leaves named empty; its name comes from batch_names_ instead, which is why
    // the choice is repeated below.
    const OpenResult found = protocol().batch ? prompt_batch(kSendDialogue)
                                              : lines.prompt_open_file(kSendDialogue, &named);
    switch (found) {
        case OpenResult::Cancelled:
            return Entry::Restart;
        case OpenResult::NotFound:
            p_.print_text("\r\nFile not found\r\n");
            p_.press_any_key(kPressAnyKeyRow);
            return Entry::Restart;
        case OpenResult::Opened:
            // From here on another transfer command finds the file in use and ends it first. The
            // two cases above return before this mark is set.
            p_.files().set_in_use(FileUse::transfer);
            break;
    }
    const std::string name(protocol().batch ? batch_names_[0] : std::string(named->text));
    p_.print_text(kSendCommandQuestion);
    const std::optional<uint8_t> command = tag_of(lines.line_input());
    if (!protocol().text) {
        // Without this a terminate string from an earlier text transfer would remain in the state,
        // as this protocol does not ask for one.
        s_.end_text = TransferText{};
    } else {
        p_.print_text(kTerminateQuestion);
        take_text(s_.end_text, text_of(lines.line_input()));
    }
    // The given flag set here decides the start: with a command, start_send runs command_source
    // before the protocol's own sender; without one, the sender is hooked in at once.
    take_text(s_.command, lines.find_entry(command));
    return program ? run_program(true, name) : start_send(name);
}

Entry Transfer::receive_file() {
    if (p_.files().in_use() != FileUse::none) finish_file_in_use();
    const bool program = protocol().program;
    if (program && program_missing(false)) return Entry::Restart;
    prepare_receive();
    p_.parts().tek_leave_quiet();
    p_.open_popup(kDialogueRows, true);
    DialogueLines& lines = p_.parts().lines();
    std::optional<LineEntry> named;
    const OpenResult found = lines.prompt_open_file(kReceiveDialogue, &named);
    if (found == OpenResult::Cancelled) return Entry::Restart;
    // Opening served to find out whether the file exists, and the handle is not needed further.
    // NotFound is no error here: it simply means a new file, so the name must be filled in for
    // both results.
    if (found == OpenResult::Opened) p_.files().close_file();
    const std::string name(named->text);
    // A protocol program makes the files it receives itself. A Ymodem batch names its files
    // itself: each is created when its block 0 comes, and the name typed is for a file whose
    // own name cannot name one here.
    if (!program) {
        // Nothing is created yet for a batch. For other protocols a refused or failed creation
        // leaves before the file is marked in use.
        if (protocol().batch)
            fallback_name_ = name;
        else if (!p_.files().create_file_confirm(name))
            return Entry::Restart;
        // The mark and the direction are set together, before the remaining questions, because
        // line_hung_up tests both to recognise a receive. A protocol program gets neither here.
        p_.files().set_in_use(FileUse::transfer);
        s_.direction = TransferDirection::Receive;
    }
    p_.print_text(kReceiveCommandQuestion);
    const std::optional<uint8_t> command = tag_of(lines.line_input());
    if (!protocol().text) {
        // An old End-of-File string is dropped, so it cannot be taken for the end of data whose
        // protocol marks its own end.
        s_.end_text = TransferText{};
    } else {
        p_.print_text(kEndOfFileQuestion);
        take_text(s_.end_text, text_of(lines.line_input()));
    }
    take_text(s_.command, lines.find_entry(command));
    return program ? run_program(false, name) : start_receive(name);
}

}  // namespace kestrel
