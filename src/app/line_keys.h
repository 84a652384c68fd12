#pragma once
// kestrel's own keys for the modem lines of the line the program uses (the port its
// configuration selects): Ctrl Alt D and Ctrl Alt R turn DTR and RTS over, Ctrl Alt Shift D and
// R pulse them. A line without modem lines (a program on a pty, a socket, a pty as the device)
// says so on the row below the status line.

#include <cstdint>

#include "app/line_status_row.h"
#include "platform/machine.h"
#include "ui/key_table.h"

namespace kestrel {

constexpr const char kNoModemLines[] = "the line has no modem lines";

void act_on_line_key(Machine& machine, LineStatusRow& row, OwnKey key, uint64_t now_us);

// After the lines have opened: a device asked for DTR or RTS levels (--dtr, --rts) that has
// no modem lines says so.
void report_unset_modem_lines(Machine& machine, LineStatusRow& row, bool asked, uint64_t now_us);

}  // namespace kestrel
