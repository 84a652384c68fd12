#pragma once
// The whole program on the test machine with a file transfer: files in the test directory,
// the transfer started as its command's dialogue leaves it, and a host that answers at every
// wait of the program.

#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/program.h"
#include "support/program_session.h"
#include "support/screen_search.h"
#include "support/test_machine.h"
#include "support/transfer_keys.h"
#include "transfer/transfer.h"

namespace kestrel::testing {

enum class Pacing { XonXoff, Prompted };

// A delay unit of 10 ms, so that the pauses of a transfer take little of a real run.
inline MachineConfig short_delay_unit() {
    MachineConfig c;
    c.delay_unit_us = 10000;
    return c;
}

// One run of the program: a fresh machine for each case of a table.
struct TransferRun : ProgramSession {
    explicit TransferRun(MachineConfig config = {}) : ProgramSession(config) {}

    void then_type(std::string keys) {
        tm.env.then([this, keys] { tm.type(keys); });
    }
    void then_host(std::string bytes) {
        tm.env.then([this, bytes] { tm.host(bytes); });
    }
    void then_wait() {
        tm.env.then([] {});
    }

    SetupRecord& rec() { return program.record(); }
    TransferState& state() { return program.transfer().state(); }

    // Options before the program starts (the restart derives the hooks from them).
    void protocol(uint8_t p) { rec()[Field::protocol] = p; }
    void protocol(Protocol p) { rec().choose_protocol(p); }
    void acknowledge(bool yes) { rec()[Field::ack_enabled] = yes; }
    void echo(uint8_t mode) { rec()[Field::echo_mode] = mode; }
    void send_linefeeds(bool yes) {
        rec()[Field::send_linefeeds] = yes;
        rec()[Field::send_linefeeds_now] = yes;
    }
    void receive_linefeeds(bool yes) { rec()[Field::rx_linefeeds] = yes; }
    void parity_even() { rec().serial_config_byte(6) = 0x78; }

    // A step that gives the send command (Shift F3, or Shift F5 with its prompt character) and
    // answers its dialogue: the file, the command string and the terminate string (asked
    // unless Xmodem is selected).
    void then_send(std::string name, std::string command = "", std::string end = "",
                   Pacing pacing = Pacing::XonXoff, char prompt = '*') {
        std::string keys = pacing == Pacing::XonXoff ? "\x1B"
                                                       "1C"
                                                     : std::string(
                                                           "\x1B"
                                                           "1E") +
                                                           prompt;
        keys += name + "\r" + command + "\r";
        if (rec()[Field::protocol] != kProtocolXmodem) keys += end + "\r";
        then_command(keys);
    }
    // A step that gives the receive command (Shift F4) and answers its dialogue: the file, the
    // command string and the End-of-File string (asked unless Xmodem is selected).
    void then_receive(std::string name, std::string command = "", std::string end = "") {
        std::string keys =
            "\x1B"
            "1D" +
            name + "\r" + command + "\r";
        if (rec()[Field::protocol] != kProtocolXmodem) keys += end + "\r";
        then_command(keys);
    }
    // Steps that type a command's keys. `on_start` runs while the dialogue waits for its last
    // key, so that what it makes the host send is read once the transfer has started.
    void then_command(std::string keys) {
        tm.env.then([this, keys] {
            tm.sent();
            tm.type(keys.substr(0, keys.size() - 1));
        });
        tm.env.then([this, keys] {
            if (on_start) on_start();
            tm.type(keys.substr(keys.size() - 1));
        });
    }

    // From now on `host` runs at every wait of the program, until it returns false.
    void then_serve(std::function<bool()> host) {
        host_ = std::move(host);
        tm.env.then([this] { serve(); });
    }
    // Serves until the screen shows `text`, at most `waits` waits.
    void then_serve_until(
        std::string text, std::function<void()> host = [] {}, int waits = 200000) {
        then_serve([this, text, host, waits, n = 0]() mutable {
            host();
            return !screen_shows(tm, text) && ++n < waits;
        });
    }

    // Serves a peer (anything whose feed() takes what the program sent and gives the answer)
    // at every wait, beginning with `start`, until the transfer has ended: completed, saved
    // or abandoned.
    template <typename Peer>
    void then_peer(Peer& peer, std::string start = "", int waits = 200000) {
        then_serve([this, &peer, start, waits, n = 0]() mutable {
            if (n == 0) tm.host(start);
            tm.host(peer.feed(take_sent()));
            return !ended() && ++n < waits;
        });
    }
    bool ended() const {
        return screen_shows(tm, "Transmission completed") ||
               screen_shows(tm, "Keyboard now in control.") ||
               screen_shows(tm, "Partial file saved");
    }

    // What the program sent since the last call, kept also whole in `all_sent`.
    std::string take_sent() {
        std::string s = tm.sent();
        all_sent += s;
        return s;
    }

    std::string all_sent;
    // Runs when the transfer command is typed, before its first pass.
    std::function<void()> on_start;

  private:
    void serve() {
        if (host_()) tm.env.then([this] { serve(); });
    }
    std::function<bool()> host_;
};

class TransferTest : public ::testing::Test, public TransferRun {};

// Bytes 0, 1, 2, ... of a file of any content.
inline std::string pattern_bytes(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

// Whole lines of text, each ended by CR LF, at most `n` bytes in all.
inline std::string text_lines(size_t n) {
    std::string s;
    for (int line = 0;; ++line) {
        const std::string l = "line " + std::to_string(line) + " of the text\r\n";
        if (s.size() + l.size() > n) return s;
        s += l;
    }
}

}  // namespace kestrel::testing
