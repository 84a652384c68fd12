#pragma once
// The ASCII control codes by name, as the console, the keyboard, the line and the transfers
// use them. Where a code has two roles, it has both names (CTRL-Z is SUB).

#include <cstdint>

namespace kestrel {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kEnq = 0x05;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kCtrlF = 0x06;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kHt = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0x0C;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kXon = 0x11;   // DC1, CTRL-Q
constexpr uint8_t kXoff = 0x13;  // DC3, CTRL-S
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;  // CTRL-X
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kGs = 0x1D;
constexpr uint8_t kUs = 0x1F;
constexpr uint8_t kDel = 0x7F;

}  // namespace kestrel
