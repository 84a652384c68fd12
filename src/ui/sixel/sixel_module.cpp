/*
 * Wraps libsixel behind a one-function table: encode() sets up an output and a two-entry palette,
 * and the library hands its bytes to write_sixel(), which appends them to the caller's string.
 */
#include <sixel.h>

#include "ui/module.h"
#include "ui/sixel/sixel_encoder.h"

namespace kestrel {

namespace {

// `context` is the `out` that encode() gave to sixel_output_new().
int write_sixel(char* data, int size, void* context) {
    static_cast<std::string*>(context)->append(data, static_cast<size_t>(size));
    return 0;
}

void encode(const uint8_t* indexes, int width, int height, std::string& out) {
    sixel_output_t* output = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&output, &write_sixel, &out, nullptr))) return;
    sixel_dither_t* dither = nullptr;
    if (SIXEL_SUCCEEDED(sixel_dither_new(&dither, 2, nullptr))) {
        unsigned char palette[6] = {0, 0, 0, 255, 255, 255};
        sixel_dither_set_palette(dither, palette);
        // One byte a pixel, the layout `indexes` already has.
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        sixel_encode(const_cast<uint8_t*>(indexes), width, height, 1, dither, output);
        sixel_dither_unref(dither);
    }
    sixel_output_unref(output);
}

constexpr SixelEncoder kEncoder{&encode};

}  // namespace

KESTREL_MODULE(sixel, kEncoder);

}  // namespace kestrel
