/*
 * Composes one line of text from the ports' state, notices, the log's failure and the profile, and
 * passes it to a callback. The setters for the cover, the notices and the log store their value
 * and run service(), which rebuilds the text and calls back only if it differs from what was last
 * shown. service() also keeps a snapshot of the ports and the log's failure count; deadline_us()
 * compares that with the present state and asks for a pass at once when they differ.
 */
#include "app/line_status_row.h"

namespace kestrel {

namespace {

std::string modem_text(const ModemLines& m) {
    std::string text;
    auto add = [&](const char* name, bool on) {
        text += ' ';
        text += name;
        text += on ? '+' : '-';
    };
    add("DTR", m.dtr);
    add("RTS", m.rts);
    add("CTS", m.cts);
    add("DSR", m.dsr);
    add("DCD", m.dcd);
    add("RI", m.ri);
    return text;
}

}  // namespace

// `show` is called before the constructor returns, so whatever it writes to must be ready by then.
LineStatusRow::LineStatusRow(Machine& machine, Show show, std::string j1_spec, std::string j2_spec)
    : machine_(machine), show_(std::move(show)), specs_{std::move(j1_spec), std::move(j2_spec)} {
    shown_ = text();
    show_(shown_);
}

void LineStatusRow::follow_log(const LineLog* log) {
    log_ = log;
    // The time 0 ends no notice, because notice_until_us_ is above 0 while one is shown.
    service(nullptr, 0, 0);
}

// A notice comes first, so that a row cut short by a long device name still says it; then a log
// that cannot be written.
std::string LineStatusRow::text() {
    if (!cover_.empty()) return cover_;
    std::string row;
    for (PortId id : {PortId::J1, PortId::J2}) {
        const std::string& notice = notices_[static_cast<int>(id)];
        if (!notice.empty()) row += (id == PortId::J1 ? "J1: " : "J2: ") + notice + "  ";
    }
    if (log_) {
        if (const std::optional<std::string> failure = log_->failure()) row += *failure + "  ";
    }
    row += "kestrel";
    if (!profile_.empty()) row += " profile " + profile_;
    for (PortId id : {PortId::J1, PortId::J2}) {
        SerialPort& port = machine_.port(id);
        row += id == PortId::J1 ? "  J1 " : "  J2 ";
        row += specs_[static_cast<int>(id)];
        if (port.hung_up_reported())
            row += ": " + port.backend().ending() + "; a typed key opens it again";
        if (const SerialDevice* device = port.backend().serial_device()) {
            const std::string awaited = device->awaited_name();
            if (!awaited.empty())
                row += ": gone; waiting for " + awaited + " to come back";
            else if (const std::optional<ModemLines> lines = device->modem_lines())
                row += modem_text(*lines);
        }
    }
    return row;
}

void LineStatusRow::set_profile(std::string name) {
    profile_ = std::move(name);
    shown_ = text();
    show_(shown_);
}

void LineStatusRow::set_cover(std::string text, uint64_t now_us) {
    cover_ = std::move(text);
    service(nullptr, 0, now_us);
}

void LineStatusRow::notice(PortId id, std::string text, uint64_t now_us) {
    notices_[static_cast<int>(id)] = std::move(text);
    // Both ports share this one end: with J1's notice at 1 s and J2's at 3 s, both stay until 8 s.
    notice_until_us_ = now_us + kNoticeUs;
    service(nullptr, 0, now_us);
}

LineStatusRow::PortState LineStatusRow::state(PortId id) const {
    const SerialPort& port = machine_.port(id);
    const SerialDevice* device = port.backend().serial_device();
    return {port.hung_up_reported(), device ? device->changes() : 0};
}

uint64_t LineStatusRow::deadline_us() const {
    // 0 lies in the past, so the pass is due at once.
    if (state(PortId::J1) != shown_state_[0] || state(PortId::J2) != shown_state_[1]) return 0;
    if (log_ && log_->failures() != shown_log_failures_) return 0;
    return notice_until_us_ != 0 ? notice_until_us_ : kForever;
}

void LineStatusRow::service(const pollfd*, int, uint64_t now_us) {
    if (notice_until_us_ != 0 && now_us >= notice_until_us_) {
        notices_ = {};
        notice_until_us_ = 0;
    }
    // The snapshot is taken before text() reads the same things: a log failure raised in between
    // leaves the older count here, and deadline_us() then asks for another pass.
    shown_state_ = {state(PortId::J1), state(PortId::J2)};
    if (log_) shown_log_failures_ = log_->failures();
    std::string now = text();
    if (now == shown_) return;
    shown_ = std::move(now);
    show_(shown_);
}

}  // namespace kestrel
