// The apply steps of the setup screen's items: each writes the working values and hook slots
// that follow from the new choice. Only the serial-port item talks to the line device; the
// other line settings wait in the serial configuration until the screen is left.
#include "core/program.h"
#include "setup/setup_menu.h"

namespace kestrel {

namespace {

constexpr int kConfigTranslations = 1;
constexpr int kConfigBaud = 4;
constexpr int kConfigFormat = 6;

void set_config_bits(SetupRecord& rec, int byte, uint8_t keep, uint8_t value) {
    uint8_t& b = rec.serial_config_byte(byte);
    b = static_cast<uint8_t>((b & keep) | value);
}

// In 4010 mode the display stays with the 4010 interpreter; the new text display waits in
// saved_display until 4010 mode is left.
void apply_display_keeping_4010(Program& p) {
    const bool tek = p.tek_mode();
    p.apply_echo_display();
    if (tek) p.record().set_hook(Slot::display, Routine::tek_display);
}

}  // namespace

void apply_setup_choice(Program& p, const SetupItem& item, uint8_t value) {
    SetupRecord& rec = p.record();
    switch (item.apply) {
        case SetupApply::BaudRate:
            rec.serial_config_byte(kConfigBaud) = value;
            rec[Field::baud_applied] = rec[Field::baud_option];
            break;
        case SetupApply::EchoProtocol:
            rec[Field::echo_mode] = value;
            apply_display_keeping_4010(p);
            break;
        case SetupApply::TransferProtocol:
            rec.forget_own_protocol();
            rec[Field::protocol] = value;
            p.apply_protocol();
            break;
        case SetupApply::Acknowledge:
            rec[Field::ack_enabled] = value;
            break;
        case SetupApply::ReceiveLinefeeds:
            rec[Field::rx_linefeeds] = value;
            break;
        case SetupApply::SendLinefeeds:
            rec[Field::send_linefeeds_now] = value;
            rec[Field::send_linefeeds] = value;
            break;
        case SetupApply::HoldScreen:
            rec[Field::hold_4010] = value == 1 || value == 3;
            rec[Field::hold_vt52] = value == 2 || value == 3;
            break;
        case SetupApply::Parity:
            set_config_bits(rec, kConfigFormat, 0xC3, value);
            break;
        case SetupApply::StopBits:
            set_config_bits(rec, kConfigFormat, 0x3F, value);
            break;
        case SetupApply::StripInput:
            set_config_bits(rec, kConfigTranslations, 0xFE, value);
            break;
        case SetupApply::StripOutput:
            set_config_bits(rec, kConfigTranslations, 0xFD, value);
            break;
        case SetupApply::UpperInput:
            set_config_bits(rec, kConfigTranslations, 0xFB, value);
            break;
        case SetupApply::UpperOutput:
            set_config_bits(rec, kConfigTranslations, 0xF7, value);
            break;
        case SetupApply::ControlVisible:
            rec[Field::ctrl_visible] = value;
            apply_display_keeping_4010(p);
            break;
        case SetupApply::FilterTable:
            rec.set_hook(Slot::filter_choice, value == 1 ? Routine::ctrl_filter : Routine::no_op);
            p.apply_protocol();
            break;
        case SetupApply::UserKeysF6F8:
            // The key dispatch reads the choice byte itself.
            break;
        case SetupApply::SerialPort:
            p.select_port(value == 1 ? PortId::J1 : PortId::J2);
            break;
    }
}

}  // namespace kestrel
