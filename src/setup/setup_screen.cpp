// The communications and options setup screen: every item on its own line with its choices
// side by side, the present one highlighted; the arrow keys move between the items and change
// their choices, each change taking effect at once; RETURN leaves.
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "core/program.h"
#include "platform/ascii.h"
#include "setup/setup.h"
#include "setup/setup_menu.h"

namespace kestrel {

namespace {
constexpr const char kCursorUp[] =
    "\x1B"
    "A";
constexpr const char kCursorDown[] =
    "\x1B"
    "B";

// A rate of the serial device's own, in the width of the baud rate labels: " 1800 ", " 38.4 ",
// " 115k ", " 1.5M ".
std::string rate_label(uint32_t bps) {
    char buf[16];
    if (bps < 10000)
        std::snprintf(buf, sizeof buf, " %4u ", bps);
    else if (bps < 100000)
        std::snprintf(buf, sizeof buf, " %2u.%u ", bps / 1000, bps % 1000 / 100);
    else if (bps < 1000000)
        std::snprintf(buf, sizeof buf, " %3uk ", bps / 1000);
    else
        std::snprintf(buf, sizeof buf, " %u.%uM ", bps / 1000000 % 10, bps % 1000000 / 100000);
    return buf;
}

// While the serial device runs at a rate of its own, the baud rate item shows that rate in
// place of the choice that stands for it (the one a save keeps): leaving the screen on that
// choice keeps the rate, on another ends it.
// So too the protocol item shows a protocol of kestrel's own in place of its family's choice,
// the one the setup record and file hold.
void draw_item(Program& p, const SetupItem& item) {
    const uint8_t choice = p.record()[item.choice];
    const ProtocolInfo& protocol = p.record().protocol_info();
    const bool own_protocol = item.apply == SetupApply::TransferProtocol && !protocol.setup_byte;
    const Machine::LineRate rate = p.machine().line_rate();
    int own_rate_at = -1;
    if (item.apply == SetupApply::BaudRate && rate.kind == Machine::LineRate::Kind::Exact)
        own_rate_at = baud_choice_for_rate(rate.bits_per_second).value_or(kDefaultBaudChoice);
    p.print("\x1Bx5");
    p.print(item.title);
    for (int i = 0; i < item.choice_count; ++i) {
        std::string_view label(item.labels + i * item.label_width, item.label_width);
        std::string own = i == own_rate_at ? rate_label(rate.bits_per_second) : "";
        if (own_protocol && i == choice) {
            own = " " + std::string(protocol.screen_name);
            own.resize(item.label_width, ' ');
        }
        if (!own.empty()) label = own;
        if (i == choice) {
            p.print("\x1Bj\x1Bp");
            p.dos_print(label);
            p.print("\x1Bq");
        } else {
            p.dos_print(label);
        }
    }
    p.print("\x1Bk\x1By5");
}

// The protocol item steps through every protocol of the table, kestrel's own after the
// program's, each shown in its family's place.
void step_protocol(Program& p, const SetupItem& item, int step) {
    constexpr int count = static_cast<int>(std::size(kProtocols));
    const int next = (static_cast<int>(p.record().protocol()) + step + count) % count;
    p.record().choose_protocol(static_cast<Protocol>(next));
    p.apply_protocol();
    p.dos_print("\r");
    draw_item(p, item);
}

void change_choice(Program& p, const SetupItem& item, uint8_t choice) {
    p.record()[item.choice] = choice;
    p.dos_print("\r");
    draw_item(p, item);
    apply_setup_choice(p, item, item.values[choice]);
}

// The right (1) and left (-1) arrows on an item.
void step_item(Program& p, const SetupItem& item, int step) {
    if (item.apply == SetupApply::TransferProtocol) {
        step_protocol(p, item, step);
        return;
    }
    const uint8_t choice = p.record()[item.choice];
    change_choice(p, item, step > 0 ? next_choice(item, choice) : previous_choice(item, choice));
}
}  // namespace

void Setup::setup_screen(const SetupMenu& menu) {
    p_.open_screen_popup();
    p_.print(
        "\x1B"
        "E\x1BY 2\x1Bp"
        "Communications Parameters and Options Setup\x1Bq");
    p_.dos_print(
        "\r\n\nHighlight desired parameters with ARROW keys.\r\n\n"
        "Press RETURN to set paramters.\r\n\n");
    p_.print("\x1Bj");
    for (int i = 0; i < menu.count; ++i) {
        draw_item(p_, *menu.items[i]);
        p_.dos_print("\r\n");
    }
    p_.print("\x1BY& ");

    int current = 0;
    for (;;) {
        const uint8_t key = m_.dos().read_key();
        if (key == kCr) {
            p_.close_popup();
            return;
        }
        if (key != kEsc) continue;
        const SetupItem& item = *menu.items[current];
        switch (m_.dos().read_key()) {
            case 'A':
                if (current > 0) {
                    --current;
                    p_.print(kCursorUp);
                    p_.dos_print("\r");
                }
                break;
            case 'B':
                if (current < menu.count - 1) {
                    ++current;
                    p_.print(kCursorDown);
                    p_.dos_print("\r");
                }
                break;
            case 'C':
                step_item(p_, item, 1);
                break;
            case 'D':
                step_item(p_, item, -1);
                break;
            default:
                break;
        }
    }
}

}  // namespace kestrel
