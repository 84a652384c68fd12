#pragma once
// The sixel output, a module of its own (ui/module.h) for libsixel: a two-colour image in
// sixel bytes.

#include <cstdint>
#include <string>

namespace kestrel {

struct SixelEncoder {
    // Appends the sixel image of `indexes` (a byte a pixel, row by row: 0 black, 1 white).
    void (*encode)(const uint8_t* indexes, int width, int height, std::string& out);
};

}  // namespace kestrel
