#include "app/line_status_row.h"

namespace kestrel {

LineStatusRow::LineStatusRow(Machine& machine, Show show, std::string j1_spec, std::string j2_spec)
    : machine_(machine), show_(std::move(show)), specs_{std::move(j1_spec), std::move(j2_spec)} {
    shown_ = text();
    show_(shown_);
}

std::string LineStatusRow::text() {
    std::string row = "kestrel";
    for (PortId id : {PortId::J1, PortId::J2}) {
        SerialPort& port = machine_.port(id);
        row += id == PortId::J1 ? "  J1 " : "  J2 ";
        row += specs_[static_cast<int>(id)];
        if (port.hung_up_reported())
            row += ": " + port.backend().ending() + "; a typed key opens it again";
    }
    return row;
}

uint64_t LineStatusRow::deadline_us() const {
    const bool changed =
        hung_up(PortId::J1) != shown_hung_up_[0] || hung_up(PortId::J2) != shown_hung_up_[1];
    return changed ? 0 : kForever;
}

void LineStatusRow::service(const pollfd*, int, uint64_t) {
    shown_hung_up_ = {hung_up(PortId::J1), hung_up(PortId::J2)};
    std::string now = text();
    if (now == shown_) return;
    shown_ = std::move(now);
    show_(shown_);
}

}  // namespace kestrel
