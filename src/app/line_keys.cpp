/*
 * Carries out the modem line keys on the port in use and puts a notice on the status row when that
 * cannot be done. Both functions take a device without modem line levels as one that has none.
 */
#include "app/line_keys.h"

namespace kestrel {

namespace {

PortId id_of(Machine& machine, const SerialPort& port) {
    return &port == &machine.port(PortId::J1) ? PortId::J1 : PortId::J2;
}

}  // namespace

void act_on_line_key(Machine& machine, LineStatusRow& row, OwnKey key, uint64_t now_us) {
    if (key == OwnKey::PhoneBook || key == OwnKey::Scripts) return;
    SerialPort* port = machine.line_device_port();
    if (!port) return;
    SerialDevice* device = port->backend().serial_device();
    // A key that is not one of the two for DTR counts as RTS here, and below one that is not a
    // toggle counts as a pulse, so a new own key needs its own early return above.
    const ModemLine line =
        key == OwnKey::ToggleDtr || key == OwnKey::PulseDtr ? ModemLine::Dtr : ModemLine::Rts;
    bool done = false;
    if (device && device->modem_lines()) {
        const ModemLines levels = *device->modem_lines();
        if (key == OwnKey::ToggleDtr || key == OwnKey::ToggleRts)
            done =
                device->set_modem_line(line, !(line == ModemLine::Dtr ? levels.dtr : levels.rts));
        else
            done = device->pulse_modem_line(line, now_us);
    }
    // Reached with done still false when there is no device, it has no modem lines, or it turned
    // the change down.
    if (!done) row.notice(id_of(machine, *port), kNoModemLines, now_us);
}

void report_unset_modem_lines(Machine& machine, LineStatusRow& row, bool asked, uint64_t now_us) {
    if (!asked) return;
    for (PortId id : {PortId::J1, PortId::J2}) {
        const SerialDevice* device = machine.port(id).backend().serial_device();
        if (device && !device->modem_lines()) row.notice(id, kNoModemLines, now_us);
    }
}

}  // namespace kestrel
