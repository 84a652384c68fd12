#pragma once
// The file transfer: the three transfer commands with their dialogues, the waits that pace a
// sender, the byte source and sink that every protocol shares, and the ASCII, Xmodem,
// Intel-hex and S-record senders and receivers. Every step is a routine in a hook slot of the
// program's main loop, one character per pass; this part holds their state.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue_lines.h"
#include "core/flow.h"
#include "core/routine.h"
#include "transfer/transfer_state.h"

namespace kestrel {

class Program;

// A received record as the receiver takes it, whatever its syntax: damaged (a wrong sum, a
// character that is no digit), data at a load address, the end of the file, the header, or a
// record that carries no data.
enum class RecordKind : uint8_t { Damaged, Data, End, Header, Other };
struct ReadRecord {
    RecordKind kind = RecordKind::Damaged;
    uint32_t address = 0;  // data: the load address
    uint16_t first = 0;    // data and header: their bytes in data_buffer
    uint16_t length = 0;
};

class Transfer {
  public:
    explicit Transfer(Program& program) : p_(program) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    TransferState& state() { return s_; }
    const TransferState& state() const { return s_; }

    // The restart's share: the waits and the retry count back to their idle values.
    void reset_for_restart();

    // --- Waits ---
    void arm_ack_wait();
    void release_wait();
    void arm_prompt_wait();
    Flow ack_watch(uint8_t ch);
    Flow waiting_gate(uint8_t ch);
    Flow prompt_watch(uint8_t ch);

    // --- Commands ---
    Entry send_file_xon_xoff();
    Entry receive_file();
    Entry send_file_prompted();
    // A command that finds a file in use ends that first: a file being received is saved,
    // a file being sent is abandoned (it is only read), recorded text is saved.
    [[noreturn]] void finish_file_in_use();
    // The line has gone (its far end hung up) while a file is in use: a receive is saved with
    // what arrived, a send ends with the abort text. Returns normally, for an exit that
    // follows; `keep_running` false means the program is about to end.
    void line_hung_up(bool keep_running);

    // The steps of the commands before and after their dialogues. At the start the file
    // `name` is open (send) or created (receive) and the texts are in the state.
    void prepare_send(bool xon_xoff, bool prompted);
    Entry start_send(std::string_view name);
    void prepare_receive();
    Entry start_receive(std::string_view name);
    // The size and time report of a send, as written to the screen.
    std::string size_report() const;
    // The protocol program (kestrel's own): true, with the command aborted, when the option
    // for the direction gave none; run_program hands the line to it once the dialogue has the
    // file `name` (the file to send is open).
    bool program_missing(bool send);
    Entry run_program(bool send, std::string_view name);

    // --- Send buffer ---
    void fill_send_buffer();
    Flow get_file_byte(uint8_t ch);
    // The builders' byte source: the next byte of the file, or -1 once none remains (the
    // file is then closed).
    int next_file_byte();
    Flow end_send(uint8_t ch);

    // --- Receive buffer ---
    Flow ascii_receive(uint8_t ch);
    void put_file_byte(uint8_t ch);
    // `mid_receive`: the receive goes on after the write-out (the buffer is full).
    void flush_receive_buffer(bool mid_receive);
    [[noreturn]] void partial_file_abort();
    [[noreturn]] void finish_receive();
    [[noreturn]] void save_received_file();
    // A receive that did not reach its protocol's end keeps what arrived: saved, said to be
    // part of the file and why; an Xmodem sender is told to stop.
    [[noreturn]] void save_partial_file(PartialEnd why);
    // A file is being received and something of it has arrived.
    bool receive_has_data() const;
    bool receiving() const;
    // CTRL-Z or CTRL-C typed: a record receiver, which stores nothing of the key, ends the
    // receive here.
    void stop_key_typed();
    // The main loop leaves a receive at `e` (NoAckAbort, AbortToKeyboard): what arrived is
    // kept (this does not return then).
    void abandon_receive(Entry e);

    // --- Xmodem ---
    void xmodem_line_format();
    void xmodem_prepare();
    void build_xmodem_block();
    int xmodem_data_byte();
    void put_block_check();
    bool xmodem_crc_request(uint8_t ch);

    // --- Ymodem ---
    std::vector<std::string> batch_files(std::string_view line);
    // The files of a batch send, and the next to open.
    void set_batch(std::vector<std::string> names) {
        batch_names_ = std::move(names);
        batch_next_ = 1;
    }

    // --- Intel-hex and S-records ---
    void build_hex_record();
    void build_s_record();
    uint8_t parse_hex_byte(uint8_t c1, uint8_t c2);
    static uint8_t hex_digit_value(uint8_t ch);
    static bool is_hex_digit(uint8_t ch);

  private:
    KESTREL_RUNS_ROUTINES;
    Entry send_command(bool xon_xoff, bool prompted);
    OpenResult prompt_batch(const char* prompt);
    // Command string and protocol start, end of a send.
    Flow command_source(uint8_t ch);
    Flow start_protocol(uint8_t ch);
    bool host_settled();
    Flow terminate_source(uint8_t ch);
    Flow await_quiet_line(uint8_t ch);
    Flow report_completion(uint8_t ch);
    Flow send_string(uint8_t ch, Routine after);
    void stop_progress();

    // Xmodem.
    Flow xmodem_send_start(uint8_t ch);
    Flow xmodem_send_source(uint8_t ch);
    Flow xmodem_first_retry(uint8_t ch);
    Flow xmodem_retry(uint8_t ch);
    Flow resend_last(uint8_t ch, Routine source);
    Flow xmodem_await_block(uint8_t ch);
    Flow xmodem_block_number(uint8_t ch);
    Flow xmodem_block_complement(uint8_t ch);
    Flow xmodem_block_data(uint8_t ch);
    Flow xmodem_nak(uint8_t ch);
    Flow judge_xmodem_block(uint8_t ch);
    Flow closed_gate(uint8_t ch);
    void block_byte(uint8_t ch);
    [[noreturn]] void xmodem_end_receive();
    void xmodem_answer(uint8_t answer);
    bool xmodem_sending() const;
    void cancel_sender();
    void end_receive();
    void note_missing_data();

    // Ymodem.
    bool open_batch_file();
    bool file_data_left() const;
    void build_first_data_block();
    void build_ymodem_header();
    void await_request();
    bool ymodem_request(uint8_t ch);
    Flow ymodem_send_start(uint8_t ch);
    void ymodem_header_sent();
    Flow ymodem_next_file(uint8_t ch);
    void queue_eot();
    void ymodem_take_header(uint8_t ch);
    void ymodem_file_end();
    void ymodem_ask(uint8_t request);
    uint8_t ymodem_request_char() const;
    [[noreturn]] void ymodem_stop();

    // Intel-hex, and S-records in the same routines.
    bool s_records() const;
    Flow hex_send_source(uint8_t ch);
    void put_hex_byte(uint8_t b);
    int put_record_data();
    void finish_record(uint16_t count_at, uint8_t count, uint8_t check_base);
    std::span<const uint8_t> closing_record() const;
    void send_closing_record();
    Flow hex_retry(uint8_t ch);
    Flow await_quiet_send(uint8_t ch);
    Flow hex_await_colon(uint8_t ch);
    Flow hex_length_first(uint8_t ch);
    Flow hex_length_second(uint8_t ch);
    Flow hex_record_chars(uint8_t ch);
    Flow judge_hex_record(uint8_t ch);
    Flow s_record_char(uint8_t ch);
    Flow judge_s_record(uint8_t ch, bool cut);
    Flow take_record(uint8_t ch, const ReadRecord& r);
    void store_record_data(const ReadRecord& r);
    void note_header(const ReadRecord& r);
    bool resend_expected() const;
    void hex_answer(uint8_t answer);
    void mark_hex_missing();
    void watch_hex_silence();

    // The texts a sender takes one by one: where the next character comes from.
    void send_text(const uint8_t* start, const uint8_t* end);
    const ProtocolInfo& protocol() const;
    uint8_t* buffer();
    void store_recent(uint8_t ch);
    bool end_text_arrived() const;

    Program& p_;
    TransferState s_;
    std::vector<std::string> batch_names_;
    size_t batch_next_ = 0;
    // The receive dialogue's name: for a Ymodem file whose name names nothing here.
    std::string fallback_name_;
};

}  // namespace kestrel
