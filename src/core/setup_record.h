#pragma once
// The one block of persistent state, 1,149 bytes, in the layout of the setup file: the format
// word, the key message area, the setup screen's choice bytes and the working values derived
// from them, the hook slots, the serial configuration and the filter table. Every part of the
// program reads and writes its fields here, in place.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/protocol.h"
#include "core/routine.h"
#include "core/slot.h"
#include "platform/serial_config.h"

namespace kestrel {

// Single-byte fields, by offset.
enum class Field : uint16_t {
    next_tag = 0x3FF,
    baud_option = 0x400,
    baud_applied = 0x401,
    echo_option = 0x402,
    protocol_option = 0x403,
    ack_option = 0x404,
    rx_linefeeds_option = 0x405,
    send_linefeeds_option = 0x406,
    parity_option = 0x407,
    stop_bits_option = 0x408,
    strip_in_option = 0x409,
    strip_out_option = 0x40A,
    upper_in_option = 0x40B,
    upper_out_option = 0x40C,
    ctrl_visible_option = 0x40D,
    filter_option = 0x40E,
    port_option = 0x40F,
    f6_f8_option = 0x410,
    hold_option = 0x411,
    ack_enabled = 0x42A,
    send_linefeeds = 0x42B,
    prompt_pacing = 0x42C,
    protocol = 0x443,
    ack_char = 0x444,
    send_linefeeds_now = 0x445,
    rx_linefeeds = 0x446,
    echo_mode = 0x447,
    ctrl_visible = 0x448,
    hold_4010 = 0x449,
    hold_vt52 = 0x44A,
};

class SetupRecord {
  public:
    static constexpr uint16_t kSize = 1149;
    static constexpr uint16_t kFormat = 0x0144;
    static constexpr uint16_t kFormatOffset = 0x000;
    static constexpr uint16_t kKeyMessageArea = 0x002;
    static constexpr uint16_t kKeyMessageAreaSize = 1019;
    static constexpr uint16_t kReserved = 0x3FD;
    static constexpr uint16_t kBreakPort = 0x441;
    static constexpr uint16_t kSerialConfig = 0x44D;
    static constexpr uint16_t kFilterTable = 0x45D;

    static constexpr uint16_t kSerialConfigEnd = kSerialConfig + 16;
    // The key message area holds the eight messages, then the history: one entry at least,
    // since line input works on its first entry.
    static constexpr int kKeyMessages = 8;
    static constexpr int kBuiltInEntries = 9;

    // The built-in image.
    SetupRecord();
    void reset();
    // The built-in key message area: the eight messages and one history entry, all empty.
    void reset_key_messages();
    // True when the key message area starts with NUL and holds at least the eight messages, each
    // a tag that is not 0, its text and a NUL, inside the area. Older layouts may have no history
    // entry after them.
    bool key_messages_intact() const { return key_area_intact(key_message_area()); }
    // The same test on a key message area of kKeyMessageAreaSize bytes anywhere.
    static bool key_area_intact(const uint8_t* area);
    // An intact area without a history entry gets an empty one (tag 09h), as the built-in area
    // has; false when it has no room for it.
    bool add_missing_history_entry();

    uint8_t& operator[](Field f) { return bytes_[static_cast<uint16_t>(f)]; }
    uint8_t operator[](Field f) const { return bytes_[static_cast<uint16_t>(f)]; }
    // The protocol of the working choice, and its row: a protocol of kestrel's own while it is
    // in force and the record still holds its family's byte, else the record's.
    Protocol protocol() const {
        const Protocol recorded = protocol_of_byte((*this)[Field::protocol]);
        return own_protocol_ && kestrel::protocol_info(*own_protocol_).family == recorded
                   ? *own_protocol_
                   : recorded;
    }
    // Puts a protocol in force: its family's byte goes into the record's choice and working
    // bytes, and a protocol of kestrel's own is kept beside the record, never in it.
    void choose_protocol(Protocol p) {
        const ProtocolInfo& info = kestrel::protocol_info(p);
        (*this)[Field::protocol_option] = (*this)[Field::protocol] =
            *kestrel::protocol_info(info.family).setup_byte;
        own_protocol_ = info.setup_byte ? std::nullopt : std::optional<Protocol>(p);
    }
    // A choice on the setup screen ends kestrel's own protocol; a loaded file whose byte is
    // another protocol's ends it too, as protocol() reads it.
    void forget_own_protocol() { own_protocol_.reset(); }
    const ProtocolInfo& protocol_info() const { return kestrel::protocol_info(protocol()); }

    Routine hook(Slot s) const { return static_cast<Routine>(word(static_cast<uint16_t>(s))); }
    void set_hook(Slot s, Routine r) { set_hook_code(s, static_cast<uint16_t>(r)); }
    // A parked slot that was never used holds 0.
    uint16_t hook_code(Slot s) const { return word(static_cast<uint16_t>(s)); }
    void set_hook_code(Slot s, uint16_t code) {
        set_word(static_cast<uint16_t>(s), code);
        ++hook_changes_;
        if (s == Slot::key_source) ++key_source_sets_;
    }
    // Raised by every change of a hook slot through set_hook (the main loop keeps a plan of
    // the receive stage and redoes it when this moves).
    uint64_t hook_changes() const { return hook_changes_; }
    // Raised by every setting of key_source, to the routine it already holds too: a character
    // that a key source gave belongs to the setting under which it gave it.
    uint64_t key_source_sets() const { return key_source_sets_; }
    // For writes into the hook slots through data() (a loaded file).
    void note_hooks_changed() { ++hook_changes_; }

    uint16_t format() const { return word(kFormatOffset); }
    void set_format(uint16_t f) { set_word(kFormatOffset, f); }
    uint16_t break_port() const { return word(kBreakPort); }
    void set_break_port(uint16_t p) { set_word(kBreakPort, p); }

    // The serial configuration, as a copy and in place.
    SerialConfig serial_config() const;
    void set_serial_config(const SerialConfig& c);
    uint8_t& serial_config_byte(int i) { return bytes_[kSerialConfig + i]; }

    uint8_t* filter_table() { return &bytes_[kFilterTable]; }
    const uint8_t* filter_table() const { return &bytes_[kFilterTable]; }
    uint8_t* key_message_area() { return &bytes_[kKeyMessageArea]; }
    const uint8_t* key_message_area() const { return &bytes_[kKeyMessageArea]; }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

    uint16_t word(uint16_t offset) const {
        if constexpr (std::endian::native == std::endian::little) {
            uint16_t w;
            std::memcpy(&w, &bytes_[offset], 2);
            return w;
        } else {
            return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
        }
    }
    void set_word(uint16_t offset, uint16_t w) {
        bytes_[offset] = static_cast<uint8_t>(w);
        bytes_[offset + 1] = static_cast<uint8_t>(w >> 8);
    }

  private:
    std::array<uint8_t, kSize> bytes_{};
    std::optional<Protocol> own_protocol_;
    uint64_t hook_changes_ = 0;
    uint64_t key_source_sets_ = 0;
};

}  // namespace kestrel
