// Everything between the main loop and the serial device: polling with receive flow control,
// reading with the watch for the host's XOFF, sending, the break, the delay, the seconds
// deadline and the serial configuration.
#include "core/program.h"
#include "platform/ascii.h"

namespace kestrel {

// Called only when the waiting count crosses a threshold.
void Program::flow_control(uint16_t waiting) {
    if (!line_.xoff_sent)
        send_xoff();
    else if (waiting > 512)
        send_xoff();
    else
        send_xon();
}

void Program::host_xoff_arrived() {
    line_.host_xoff_seen = true;
    parts_->arm_ack_wait();
    if (line_.xoff_sent) send_xon();
}

// A wait for the line or the printer, which can last as long as the far end wants: the
// devices are served meanwhile (the line is read into its staging area), a request to end is
// taken, and so is the EXIT key typed meanwhile. The keys typed before it are dropped: the
// line did not take them, and EXIT is what the user wants now.
void Program::device_wait(WaitKind kind) {
    if (m_.console().exit_key_waiting()) {
        m_.console().drop_keys_before_exit();
        jump(Entry::KeyStage);
    }
    m_.wait(kind, kForever);
}

// A character read here, outside the receive stage (the one after ESC in 4010 mode), is kept
// by the recording as every received character is, in the order it came: a replay of the
// recording then sees the stream the screen was drawn from.
uint8_t Program::wait_line_char() {
    while (!(poll_line() & kStatusInputWaiting))
        device_wait(WaitKind::Poll);
    return hook(Slot::record_text, m_.line_get()).ch;
}

void Program::line_send(uint8_t ch) {
    for (;;) {
        uint8_t status = m_.line_status();
        if (status & kStatusDeviceError) jump(Entry::IoError);
        if (status & kStatusOutputReady) break;
        device_wait(WaitKind::Output);
    }
    m_.line_put(ch);
}

uint8_t Program::line_out(uint8_t ch) {
    while (!(poll_line() & kStatusOutputReady))
        device_wait(WaitKind::Output);
    m_.line_put(ch);
    if (ch == kCr) {
        if (rec_[Field::send_linefeeds_now]) line_send(kLf);
        if (rec_[Field::prompt_pacing]) parts_->arm_prompt_wait();
    }
    return ch;
}

// On a line that is no serial device the XOFF holds the reading back (the kernel then holds
// the program or the peer), rather than putting 13h into a program's input, where it is a key.
void Program::send_xoff() {
    if (m_.line_flow_by_reading())
        m_.line_hold_reading(true);
    else
        line_send(kXoff);
    line_.xoff_sent = true;
}

void Program::send_xon() {
    if (m_.line_flow_by_reading())
        m_.line_hold_reading(false);
    else
        line_send(kXon);
    line_.xoff_sent = false;
}

uint8_t Program::echo_back(uint8_t ch) {
    if (ch != kXoff) line_out(ch);
    return ch;
}

// The controller's register is put back and interrupts allowed again however the delay ends:
// a request to end the program, taken in the delay, must not leave the line in a break.
Entry Program::send_break() {
    m_.interrupts_off();
    const uint16_t port = rec_.break_port();
    const uint8_t value = m_.port_in(port);
    struct BreakEnd {
        Machine& m;
        uint16_t port;
        uint8_t value;
        ~BreakEnd() {
            m.port_out(port, value);
            m.interrupts_on();
        }
    } end{m_, port, value};
    m_.port_out(port, static_cast<uint8_t>(value | 0x09));
    delay(4);
    return Entry::LoopTop;
}

void Program::delay(int units) {
    if (units > 0) m_.sleep_us(static_cast<uint64_t>(units) * m_.delay_unit_us());
}

void Program::set_deadline(int seconds) {
    TimeOfDay t = m_.dos().time_of_day();
    line_.deadline_second = static_cast<uint8_t>(t.seconds + seconds);
    line_.deadline_minute = t.minutes;
}

// The correction for a changed minute is always 60, however long ago the deadline was set.
bool Program::deadline_passed() {
    TimeOfDay t = m_.dos().time_of_day();
    int second = t.seconds + (t.minutes != line_.deadline_minute ? 60 : 0);
    return second >= line_.deadline_second;
}

uint16_t Program::port_address(PortId port) const {
    return port == PortId::J1 ? machine_state_.j1_address : machine_state_.j2_address;
}

// The far end of the line has hung up (the port stays closed until a key reopens it).
bool Program::line_hung_up() {
    const SerialPort* port = m_.line_device_port();
    return port && port->hung_up_reported();
}

void Program::default_serial_config() {
    fill_default_serial_config();
    apply_serial_config();
}

void Program::fill_default_serial_config() {
    SerialConfig c = m_.line_get_config();
    c.bytes[0] = 1;
    c.set_port_address(machine_state_.j2_address);
    rec_.set_break_port(static_cast<uint16_t>(machine_state_.j2_address + 3));
    if (c.bytes[5] == 1 || c.bytes[5] == 2) c.bytes[5] = 0;
    c.bytes[1] = 0;
    c.bytes[4] = 0x06;
    c.bytes[6] = 0x4C;
    rec_.set_serial_config(c);
}

void Program::apply_serial_config() {
    line_.user_format = rec_.serial_config_byte(6);
    m_.line_set_config(rec_.serial_config());
}

void Program::force_serial_config() {
    m_.line_set_config(rec_.serial_config());
}

void Program::select_port(PortId port) {
    const uint16_t address = port_address(port);
    SerialConfig c = rec_.serial_config();
    c.set_port_address(address);
    rec_.set_serial_config(c);
    rec_.set_break_port(static_cast<uint16_t>(address + 3));
    line_.line_port = port;
    apply_serial_config();
}

}  // namespace kestrel
