#pragma once
// The file transfer protocols, one row each: the hooks the protocol option puts in the slots,
// its acknowledge character, how its data travel and its names on the command line, on the
// setup screen and in the setup file. The program asks the row, never the protocol's number:
// adding a protocol is a row here and its files.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/routine.h"

namespace kestrel {

// The program's three protocols come first, in the order of their setup file bytes; kestrel's
// own follow.
enum class Protocol : uint8_t {
    ascii,
    intel_hex,
    xmodem,
    xmodem_crc,
    xmodem_1k,
    srec,
    program,
    ymodem,
    ymodem_g
};

// How records are written: Intel-hex's ":" records, or Motorola's S-records.
enum class RecordSyntax : uint8_t { intel_hex, s_records };

// The bytes of the transfer buffer a protocol uses: 511 records, or 32 for short write-outs.
constexpr uint16_t kAsciiBufferLimit = 0xFF80;
constexpr uint16_t kXmodemBufferLimit = 0x1000;

// The setup file's bytes of the "File Transfer Protocol" choice.
constexpr uint8_t kProtocolAscii = 0;
constexpr uint8_t kProtocolIntelHex = 1;
constexpr uint8_t kProtocolXmodem = 2;

struct ProtocolInfo {
    Protocol protocol;
    std::string_view cli_name;          // --protocol NAME
    std::string_view screen_name;       // on the setup screen
    std::optional<uint8_t> setup_byte;  // in the setup file; none for a protocol of kestrel's own
    // The program's protocol whose byte the setup record and file hold while this one is in
    // force: the program's checks see that protocol, and an older reader of the file reads it.
    Protocol family;
    // The hooks of protocol_send, protocol_receive, send_fault (the retry while receiving) and
    // receive_fault (the retry while sending), and the acknowledge character.
    Routine send;
    Routine receive;
    Routine send_fault;
    Routine receive_fault;
    uint8_t ack_char;
    // Lines of text through the host's terminal: the filter applies to what is received, the
    // strings that end the file are asked, a write-out holds the host, typed stop keys reach
    // the receiver, and a send after a command string waits for the host to settle.
    bool text;
    // The file itself is text: a received file ends with CR LF SUB in whole records filled up
    // with SUB; a sent file ends at its first SUB, its LF after CR is not sent.
    bool text_file;
    // Data decoded from records of text: a stop key, which the records cannot hold, ends the
    // receive at once.
    bool records;
    // Numbered blocks: eight bits and no parity on the line, the traffic not shown, CAN from
    // either side ends the transfer (CTRL-X too), the size report counts the blocks.
    bool blocks;
    uint16_t buffer_limit;  // bytes of the transfer buffer in use: 511 or 32 records
    // Blocks: the receiver asks for CRC blocks with "C" before it falls back to NAK, and the
    // sender's blocks hold this many bytes (1,024 falls back to 128 for the file's tail).
    bool ask_crc = false;
    uint16_t send_block = 128;
    RecordSyntax syntax = RecordSyntax::intel_hex;
    // A program of this machine moves the file (--send-cmd, --receive-cmd): the transfer
    // commands ask for the file and hand the line to it instead of running the routines, with
    // eight bits and no parity on the line.
    bool program = false;

    // Eight bits and no parity on the line while the protocol runs.
    constexpr bool eight_bit_line() const { return blocks || program; }

    // Ymodem: a batch of files, each announced by block 0 with its name, size and time, and
    // the batch ended by an empty block 0. `stream`: the receiver asks with "G" for blocks that
    // follow each other unacknowledged (Ymodem-G); a sender streams to whichever receiver asks
    // so. The rows keep the Xmodem routines in the hook slots, which the setup file holds: the
    // routines take the batch's own steps where the row asks for them.
    bool batch = false;
    bool stream = false;
};

inline constexpr ProtocolInfo kProtocols[] = {
    {Protocol::ascii, "ascii", "ASCII", kProtocolAscii, Protocol::ascii, Routine::get_file_byte,
     Routine::ascii_receive, Routine::no_ack_abort, Routine::no_ack_abort, 0x0D, true, true, false,
     false, kAsciiBufferLimit},
    {Protocol::intel_hex, "hex", "Intel-hex", kProtocolIntelHex, Protocol::intel_hex,
     Routine::hex_send_source, Routine::hex_await_colon, Routine::no_ack_abort, Routine::hex_retry,
     0x06, true, false, true, false, kAsciiBufferLimit},
    {Protocol::xmodem, "xmodem", "Xmodem", kProtocolXmodem, Protocol::xmodem,
     Routine::xmodem_send_start, Routine::xmodem_await_block, Routine::xmodem_nak,
     Routine::xmodem_first_retry, 0x06, false, false, false, true, kXmodemBufferLimit},
    {Protocol::xmodem_crc, "xmodem-crc", "Xmodem-CRC", std::nullopt, Protocol::xmodem,
     Routine::xmodem_send_start, Routine::xmodem_await_block, Routine::xmodem_nak,
     Routine::xmodem_first_retry, 0x06, false, false, false, true, kXmodemBufferLimit, true},
    {Protocol::xmodem_1k, "xmodem-1k", "Xmodem-1K", std::nullopt, Protocol::xmodem,
     Routine::xmodem_send_start, Routine::xmodem_await_block, Routine::xmodem_nak,
     Routine::xmodem_first_retry, 0x06, false, false, false, true, kXmodemBufferLimit, true, 1024},
    // S-records run in Intel-hex's routines, so that the slots, which the setup file keeps,
    // hold only the program's own routines whatever moment the setup is saved at.
    {Protocol::srec, "srec", "S-records", std::nullopt, Protocol::intel_hex,
     Routine::hex_send_source, Routine::hex_await_colon, Routine::no_ack_abort, Routine::hex_retry,
     0x06, true, false, true, false, kAsciiBufferLimit, false, 128, RecordSyntax::s_records},
    // The routines are Xmodem's, which the setup record then holds as for Xmodem; they never
    // run.
    {.protocol = Protocol::program,
     .cli_name = "program",
     .screen_name = "Program",
     .setup_byte = std::nullopt,
     .family = Protocol::xmodem,
     .send = Routine::xmodem_send_start,
     .receive = Routine::xmodem_await_block,
     .send_fault = Routine::xmodem_nak,
     .receive_fault = Routine::xmodem_first_retry,
     .ack_char = 0x06,
     .text = false,
     .text_file = false,
     .records = false,
     .blocks = false,
     .buffer_limit = kXmodemBufferLimit,
     .program = true},
    {.protocol = Protocol::ymodem,
     .cli_name = "ymodem",
     .screen_name = "Ymodem",
     .setup_byte = std::nullopt,
     .family = Protocol::xmodem,
     .send = Routine::xmodem_send_start,
     .receive = Routine::xmodem_await_block,
     .send_fault = Routine::xmodem_nak,
     .receive_fault = Routine::xmodem_first_retry,
     .ack_char = 0x06,
     .text = false,
     .text_file = false,
     .records = false,
     .blocks = true,
     .buffer_limit = kXmodemBufferLimit,
     .ask_crc = true,
     .send_block = 1024,
     .batch = true},
    {.protocol = Protocol::ymodem_g,
     .cli_name = "ymodem-g",
     .screen_name = "Ymodem-G",
     .setup_byte = std::nullopt,
     .family = Protocol::xmodem,
     .send = Routine::xmodem_send_start,
     .receive = Routine::xmodem_await_block,
     .send_fault = Routine::xmodem_nak,
     .receive_fault = Routine::xmodem_first_retry,
     .ack_char = 0x06,
     .text = false,
     .text_file = false,
     .records = false,
     .blocks = true,
     .buffer_limit = kXmodemBufferLimit,
     .ask_crc = true,
     .send_block = 1024,
     .batch = true,
     .stream = true},
};

constexpr const ProtocolInfo& protocol_info(Protocol p) {
    return kProtocols[static_cast<uint8_t>(p)];
}

constexpr bool rows_in_order() {
    for (size_t i = 0; i < std::size(kProtocols); ++i) {
        const ProtocolInfo& p = kProtocols[i];
        if (static_cast<size_t>(p.protocol) != i) return false;
        const ProtocolInfo& family = kProtocols[static_cast<size_t>(p.family)];
        if (!family.setup_byte || (p.setup_byte && p.family != p.protocol)) return false;
    }
    return true;
}
static_assert(rows_in_order(), "a row per protocol, in order; a family of the program's own");

// The protocol of the setup record's byte: a byte of no protocol is Xmodem's, as the option
// always took it.
constexpr Protocol protocol_of_byte(uint8_t byte) {
    for (const ProtocolInfo& p : kProtocols)
        if (p.setup_byte == byte) return p.protocol;
    return Protocol::xmodem;
}

// The protocol that --protocol names, or none.
constexpr std::optional<Protocol> protocol_named(std::string_view name) {
    for (const ProtocolInfo& p : kProtocols)
        if (p.cli_name == name) return p.protocol;
    return std::nullopt;
}

}  // namespace kestrel
