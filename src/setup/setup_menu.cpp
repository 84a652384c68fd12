/*
 * Holds the setup screen as constant tables and steps a choice left or right with wrap-around. The
 * setup record stores the position of a choice in its item, and the values array turns that
 * position into what the apply step receives. Compile-time checks tie label widths, titles,
 * protocol names and line settings to the tables they must match, so a bad edit stops the build.
 * The screen draws and steps through the finished menu, and loading a setup file uses the same
 * choice counts to reject bytes out of range.
 */
#include "setup/setup_menu.h"

#include <string_view>

#include "core/line_choices.h"

namespace kestrel {

namespace {

// The screen cuts label i out at i * label_width with no bounds check, so a string that is too
// short would be read past its end. Eight baud labels of width 6 need exactly 48 characters.
constexpr bool well_formed(const SetupItem& item) {
    return item.choice_count >= 2 && item.choice_count <= item.values.size() &&
           std::string_view(item.labels).size() ==
               static_cast<size_t>(item.choice_count) * item.label_width &&
           std::string_view(item.title).size() == kSetupTitleWidth;
}

// Yes comes first, so a choice byte of 0 means Yes in the items that share these labels, and their
// values arrays turn it into a nonzero value.
constexpr const char kYesNo[] = "  Yes    No ";

// Position and value differ: 9600 is choice 6, which gives 0x0D.
constexpr SetupItem kBaudRate{8,
                              6,
                              Field::baud_option,
                              SetupApply::BaudRate,
                              {0x03, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x0D, 0x0E},
                              "  110   300   600  1200  2400  4800  9600  19.2 ",
                              "Baud Rate:                  "};
// Half Duplex is choice 0 with value 1 and Full Duplex is choice 1 with value 0, so using the
// choice byte as the value would swap them.
constexpr SetupItem kEchoProtocol{3,
                                  14,
                                  Field::echo_option,
                                  SetupApply::EchoProtocol,
                                  {1, 0, 2},
                                  " Half Duplex   Full Duplex   Special Echo ",
                                  "Echo Protocol:              "};
constexpr SetupItem kTransferProtocol{3,
                                      11,
                                      Field::protocol_option,
                                      SetupApply::TransferProtocol,
                                      {0, 1, 2},
                                      " ASCII      Intel-hex  Xmodem    ",
                                      "File Transfer Protocol:     "};
// Each choice of the protocol item names, with its setup file byte, the protocol of that row of
// the protocol table.
constexpr bool names_the_protocols(const SetupItem& item) {
    for (int i = 0; i < item.choice_count; ++i) {
        // The 1 skips the label's leading space: for i = 1 the text starts at 1 * 11 + 1 = 12, the
        // "I" of Intel-hex. Only the length of the screen name is compared, so padding after it is
        // ignored.
        const std::string_view label =
            std::string_view(item.labels)
                .substr(static_cast<size_t>(i) * item.label_width + 1, item.label_width - 1);
        const ProtocolInfo& p = protocol_info(protocol_of_byte(item.values[i]));
        if (p.setup_byte != item.values[i] ||
            label.substr(0, p.screen_name.size()) != p.screen_name)
            return false;
    }
    return true;
}
static_assert(names_the_protocols(kTransferProtocol));

constexpr SetupItem kAcknowledge{2,
                                 6,
                                 Field::ack_option,
                                 SetupApply::Acknowledge,
                                 {1, 0},
                                 kYesNo,
                                 "Data Transfer Acknowledge:  "};
constexpr SetupItem kReceiveLinefeeds{
    2,      6,      Field::rx_linefeeds_option,    SetupApply::ReceiveLinefeeds,
    {1, 0}, kYesNo, "Receiving Linefeeds:        "};
constexpr SetupItem kSendLinefeeds{
    2,      6,      Field::send_linefeeds_option,  SetupApply::SendLinefeeds,
    {1, 0}, kYesNo, "Send Linefeeds:             "};
constexpr SetupItem kHoldScreen{4,
                                6,
                                Field::hold_option,
                                SetupApply::HoldScreen,
                                {0, 1, 2, 3},
                                " None  4010  VT52  Both ",
                                "Mode to Hold Screen:        "};
// The Xmodem warning in setup_command looks for 0x0C in the low four bits of the line format; None
// has it, while 0x38 and 0x18 both have 8 there.
constexpr SetupItem kParity{3,
                            6,
                            Field::parity_option,
                            SetupApply::Parity,
                            {0x0C, 0x38, 0x18},
                            " None  Even   Odd ",
                            "Parity:                     "};
// These values use only the top two bits, which no parity value touches.
constexpr SetupItem kStopBits{3,
                              6,
                              Field::stop_bits_option,
                              SetupApply::StopBits,
                              {0x40, 0x80, 0xC0},
                              "   1    1.5    2  ",
                              "Number of Stop Bits:        "};
// The start-up's settings of a run (core/line_choices.h) choose what these items do.
constexpr bool values_are(const SetupItem& item, const auto& values) {
    for (size_t i = 0; i < values.size(); ++i)
        if (item.values[i] != values[i]) return false;
    // Without the count test, an item with extra choices after a matching start would pass.
    return item.choice_count == values.size();
}
static_assert(values_are(kBaudRate, kBaudChoiceCodes));
static_assert(values_are(kParity, kParityChoiceBits) && values_are(kStopBits, kStopBitsChoiceBits));
// From here to kUpperOutput each Yes is a bit of its own and each No is 0, so a No value alone
// does not tell which item changed; the apply member does.
constexpr SetupItem kStripInput{
    2,         6,      Field::strip_in_option,        SetupApply::StripInput,
    {0x01, 0}, kYesNo, "Strip Parity on Input:      "};
constexpr SetupItem kStripOutput{
    2,         6,      Field::strip_out_option,       SetupApply::StripOutput,
    {0x02, 0}, kYesNo, "Strip Parity on Output:     "};
constexpr SetupItem kUpperInput{
    2,         6,      Field::upper_in_option,        SetupApply::UpperInput,
    {0x04, 0}, kYesNo, "Map to Uppercase on Input:  "};
constexpr SetupItem kUpperOutput{
    2,         6,      Field::upper_out_option,       SetupApply::UpperOutput,
    {0x08, 0}, kYesNo, "Map to Uppercase on Output: "};
constexpr SetupItem kControlVisible{
    2,      6,      Field::ctrl_visible_option,    SetupApply::ControlVisible,
    {1, 0}, kYesNo, "Control Characters Visible: "};
constexpr SetupItem kFilterTable{
    2,      6,      Field::filter_option,          SetupApply::FilterTable,
    {1, 0}, kYesNo, "Filter Table to be Used:    "};
constexpr SetupItem kUserKeysF6F8{
    2,      6,      Field::f6_f8_option,           SetupApply::UserKeysF6F8,
    {1, 0}, kYesNo, "F6 thru F8 User Definable   "};
// Start-up tests the choice byte, where 0 is J1, and not the value, which is 1 for J1.
constexpr SetupItem kSerialPort{2,
                                14,
                                Field::port_option,
                                SetupApply::SerialPort,
                                {1, 0},
                                " J1 (Printer)  J2 (Modem)   ",
                                "Serial Port to be Used:     "};

// The order is that of the screen lines, since the cursor moves one line per index. An item left
// out would also lose its range check when a setup file is loaded.
constexpr const SetupItem* kItems[] = {
    &kBaudRate,      &kEchoProtocol, &kTransferProtocol, &kAcknowledge,    &kReceiveLinefeeds,
    &kSendLinefeeds, &kHoldScreen,   &kParity,           &kStopBits,       &kStripInput,
    &kStripOutput,   &kUpperInput,   &kUpperOutput,      &kControlVisible, &kFilterTable,
    &kUserKeysF6F8,  &kSerialPort,
};

constexpr bool all_well_formed() {
    for (const SetupItem* item : kItems)
        if (!well_formed(*item)) return false;
    return true;
}
static_assert(all_well_formed(), "a setup item's labels or title have the wrong length");
// One item for each SetupApply enumerator; the count alone would not notice one listed twice.
static_assert(std::size(kItems) == 17);

}  // namespace

const SetupMenu kSetupMenu{static_cast<uint16_t>(std::size(kItems)), kItems};

// The sum is an int, so a byte of 255 becomes 256 and goes to 0. The result must stay below
// choice_count because the caller indexes values with it.
uint8_t next_choice(const SetupItem& item, uint8_t choice) {
    return choice + 1 >= item.choice_count ? 0 : static_cast<uint8_t>(choice + 1);
}

// With eight choices, 3 gives 2, while 0 and 200 both give 7.
uint8_t previous_choice(const SetupItem& item, uint8_t choice) {
    return choice == 0 || choice >= item.choice_count ? static_cast<uint8_t>(item.choice_count - 1)
                                                      : static_cast<uint8_t>(choice - 1);
}

}  // namespace kestrel
