#include "platform/machine.h"

namespace kestrel {

namespace {
// The configurations the BIOS devices hold before the program changes them.
SerialConfig found_config(uint16_t address) {
    SerialConfig c;
    c.bytes[0] = 0;
    c.set_port_address(address);
    c.bytes[4] = 0x0D;  // 9600 baud
    c.bytes[5] = 0x01;
    c.bytes[6] = 0x4C;  // 8 data bits, no parity, 1 stop bit
    return c;
}
}  // namespace

Machine::Machine(const MachineConfig& config, Clock& clock, Environment& environment,
                 DosFileSystem& files, LineBackend* j1, LineBackend* j2, PrinterBackend* printer)
    : config_(config),
      clock_(clock),
      environment_(environment),
      files_(files),
      console_(video_, config.console_grammar),
      j1_(config.type == MachineType::Z200 ? kZ200J1Address : kZ100J1Address, j1),
      j2_(config.type == MachineType::Z200 ? kZ200J2Address : kZ100J2Address, j2),
      printer_(printer),
      dos_(*this, files),
      line_port_(&j2_) {
    line_config_ = found_config(j2_.address());
    j1_.set_config(found_config(j1_.address()));
    j2_.set_config(line_config_);
    printer_.set_config(found_config(j1_.address()));
    for (SerialPort* p : {&j1_, &j2_}) {
        p->set_clock(&clock_);
        p->on_hangup = &Machine::hangup_seen;
        p->hangup_context = this;
    }
    last_service_us_ = clock_.now_us();
}

uint16_t Machine::port_address(PortId id) const {
    return port(id).address();
}

uint8_t Machine::con_get() {
    spin_ = 0;
    while (!keyboard().key_ready())
        wait(WaitKind::Key, kForever);
    return keyboard().take_key();
}

uint8_t Machine::con_peek() {
    while (!keyboard().key_ready())
        wait(WaitKind::Key, kForever);
    return keyboard().peek_key();
}

void Machine::line_put(uint8_t ch) {
    spin_ = 0;
    if (line_port_) line_port_->put(ch);
}

void Machine::line_set_config(const SerialConfig& config) {
    line_config_ = config;
    uint16_t a = config.port_address();
    SerialPort* port = a == j1_.address() ? &j1_ : a == j2_.address() ? &j2_ : nullptr;
    if (port != line_port_ && line_tap_) {
        if (line_port_) line_port_->set_tap(nullptr);
        if (port) port->set_tap(line_tap_);
    }
    line_port_ = port;
    if (line_port_) line_port_->set_config(config);
}

Machine::LineRate Machine::line_rate() const {
    if (!line_port_) return {};
    const LineBackend& backend = line_port_->backend();
    if (const SerialDevice* device = backend.serial_device(); device && device->exact_rate())
        return {LineRate::Kind::Exact, device->exact_rate()};
    if (!backend.has_rate()) return {LineRate::Kind::None, 0};
    return {};
}

void Machine::line_end_exact_rate() {
    if (!line_port_) return;
    if (SerialDevice* device = line_port_->backend().serial_device()) device->end_exact_rate();
}

void Machine::set_line_tap(LineTap* tap) {
    if (line_port_) line_port_->set_tap(tap);
    line_tap_ = tap;
}

uint16_t Machine::rom_word(uint16_t segment, uint16_t offset) const {
    if (segment == 0xF000 && offset == 0x800C)
        return config_.type == MachineType::Z200 ? 0x445A : 0x0000;
    return 0;
}

uint8_t Machine::port_in(uint16_t address) {
    if (address == kVideoControlPort) return video_.port_d8;
    if (address == kVideoPortD9) return video_.port_d9;
    if (address == j1_.address() + 3) return j1_.command_register();
    if (address == j2_.address() + 3) return j2_.command_register();
    return 0xFF;
}

void Machine::port_out(uint16_t address, uint8_t value) {
    if (address == kVideoControlPort)
        video_.port_d8 = value;
    else if (address == kVideoPortD9)
        video_.port_d9 = value;
    else if (address == j1_.address() + 3)
        j1_.write_command_register(value);
    else if (address == j2_.address() + 3)
        j2_.write_command_register(value);
}

void Machine::interrupts_off() {
    j1_.set_interrupts(false);
    j2_.set_interrupts(false);
}

void Machine::interrupts_on() {
    j1_.set_interrupts(true);
    j2_.set_interrupts(true);
}

void Machine::wait(WaitKind kind, uint64_t max_us) {
    spin_ = 0;
    // A request to end is taken at any wait of the program, a delay too: a dialogue or a hold
    // screen waiting for a key ends as the main loop would, and so does a main loop kept busy
    // by a host that sends faster than it shows. Whoever changes the machine around a delay
    // (the break) puts it back however the delay ends. Once the request has been taken the
    // program only finishes (a file being received is saved): the devices are still served
    // for it, and a wait that could last ends it again.
    if (kind == WaitKind::Key || kind == WaitKind::Poll || kind == WaitKind::Output) {
        if (keyboard().ended()) take_gone_lines();
    }
    if (kind == WaitKind::Key && keyboard().ended() && !exit_request_ && !hangup_may_come())
        end_key_wait();
    if (!exit_taken_ || kind != WaitKind::Service) check_exit_request();
    current_wait_ = kind;
    environment_.wait(kind, max_us);
    current_wait_.reset();
    last_service_us_ = clock_.now_us();
}

// Once a request to end has been taken, delays pace a host that no longer matters: they pass
// at once.
void Machine::sleep_us(uint64_t us) {
    if (exit_taken_) return;
    uint64_t end = clock_.now_us() + us;
    for (uint64_t now = clock_.now_us(); now < end; now = clock_.now_us())
        wait(WaitKind::Sleep, end - now);
}

bool Machine::sleep_until_key(uint64_t end_us) {
    for (uint64_t now = clock_.now_us(); now < end_us && !exit_taken_; now = clock_.now_us()) {
        if (keyboard().key_ready()) return false;
        wait(WaitKind::Sleep, end_us - now);
    }
    return true;
}

void Machine::idle(IdleWait idle_wait) {
    // The main loop waits here, not in the polls of its passes: a poll that waits takes a
    // far end that has gone even with its last bytes unread, which the next pass would read.
    spin_ = 0;
    check_exit_request();
    // Something may have arrived while the pass waited elsewhere (a poll in a loop): then
    // there is work, and no reason to wait.
    if (keyboard().key_ready() ||
        (line_port_ && (line_port_->rx_count() > 0 || line_port_->staged_bytes() > 0))) {
        return;
    }
    switch (idle_wait) {
        case IdleWait::Quiet:
            wait(WaitKind::Idle, kForever);
            break;
        case IdleWait::Deadline:
            wait(WaitKind::IdleArmed, kDeadlineIdleUs);
            break;
        case IdleWait::Counted:
            wait(WaitKind::IdleArmed, kCountedIdleUs);
            break;
    }
}

void Machine::maybe_service() {
    uint64_t now = clock_.now_us();
    if (now - last_service_us_ >= kServiceIntervalUs) wait(WaitKind::Service, 0);
}

void Machine::check_exit_request() {
    if (!exit_request_) return;
    exit_taken_ = true;
    throw ExitRequested{*exit_request_};
}

void Machine::take_gone_lines() {
    if (exit_request_) return;
    for (PortId id : {PortId::J1, PortId::J2}) {
        SerialPort& p = port(id);
        if (exit_on_hangup_[static_cast<int>(id)] && p.far_end_gone()) {
            ended_by_hangup_ = id;
            request_exit(p.end_gone_line());
            return;
        }
    }
}

// A line whose hangup ends the program can still hang up once its far end runs: a program
// from the start of the main loop on, a connection or a device from the start.
bool Machine::hangup_may_come() const {
    for (PortId id : {PortId::J1, PortId::J2}) {
        const SerialPort& p = port(id);
        if (exit_on_hangup_[static_cast<int>(id)] && (lines_started_ || p.backend().fd() >= 0))
            return true;
    }
    return false;
}

void Machine::end_key_wait() {
    const Cell* cells = console_.screen().row(console_.cursor_row());
    std::string prompt;
    for (int c = 0; c < Screen::kCols; ++c) {
        const uint8_t ch = cells[c].ch;
        prompt += cells[c].flags == 0 && ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ' ';
    }
    prompt.erase(prompt.find_last_not_of(' ') + 1);
    ended_key_wait_ = EndedKeyWait{!lines_started_, prompt};
    request_exit(0);
}

bool Machine::hangup_seen(void* context, SerialPort& port) {
    auto* m = static_cast<Machine*>(context);
    const PortId id = &port == &m->j1_ ? PortId::J1 : PortId::J2;
    if (!m->exit_on_hangup_[static_cast<int>(id)]) return false;
    if (!m->exit_request_) {
        m->ended_by_hangup_ = id;
        m->request_exit(port.backend().exit_status());
    }
    return true;
}

void Machine::start_lines() {
    if (lines_started_) return;
    lines_started_ = true;
    j1_.backend().start();
    j2_.backend().start();
}

}  // namespace kestrel
