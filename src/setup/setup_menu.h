#pragma once
// The setup screen as data: a menu of items, each a line with a title and a row of choices.
// The highlighted choice of an item is a choice byte of the setup record; changing it runs the
// item's apply step with the value of the new choice.

#include <array>
#include <cstdint>

#include "core/setup_record.h"

namespace kestrel {

class Program;

// What an item does when its choice changes.
enum class SetupApply : uint8_t {
    BaudRate,
    EchoProtocol,
    TransferProtocol,
    Acknowledge,
    ReceiveLinefeeds,
    SendLinefeeds,
    HoldScreen,
    Parity,
    StopBits,
    StripInput,
    StripOutput,
    UpperInput,
    UpperOutput,
    ControlVisible,
    FilterTable,
    UserKeysF6F8,
    SerialPort,
};

struct SetupItem {
    uint8_t choice_count;
    uint8_t label_width;
    Field choice;
    SetupApply apply;
    std::array<uint8_t, 8> values;  // the value of each choice
    const char* labels;             // choice_count labels of label_width characters, side by side
    const char* title;              // 28 characters, NUL-terminated
};

struct SetupMenu {
    uint16_t count;
    const SetupItem* const* items;
};

constexpr int kSetupTitleWidth = 28;

// The communications and options setup screen.
extern const SetupMenu kSetupMenu;

// The item's apply step for the value of its new choice.
void apply_setup_choice(Program& program, const SetupItem& item, uint8_t value);

// The choice after (right arrow) or before (left arrow) the item's present one, wrapping
// around. A choice byte out of range moves to the first or the last choice.
uint8_t next_choice(const SetupItem& item, uint8_t choice);
uint8_t previous_choice(const SetupItem& item, uint8_t choice);

}  // namespace kestrel
