#pragma once
// The cursor as the console shows it, for every front end: a block after ESC x4, an underline
// otherwise; while the line editor shows overtype (mode ';' reset) it takes the other shape, so
// that the two editing modes look different.

#include <cstdint>

#include "platform/screen.h"

namespace kestrel {

enum class CursorShape : uint8_t { Block, Underline };

inline CursorShape cursor_shape(const Screen& screen) {
    const bool block = screen.block_cursor == screen.insert_indicator;
    return block ? CursorShape::Block : CursorShape::Underline;
}

}  // namespace kestrel
