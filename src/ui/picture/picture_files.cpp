/*
 * Turns composed pictures and screen rows into file contents. PBM images and text are built as
 * strings for the caller to store, while a PNG goes straight to disk through libpng. A PNG of the
 * screen takes three steps: compose the 640x225 picture, scale it to 4:3, then pack its byte
 * pixels into one-bit rows.
 */
#include "ui/picture/picture_files.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/screen_dump.h"

namespace kestrel {

namespace {
constexpr char kPbmHeader[] = "P4\n640 225\n";
}

std::string pbm_image(const ScreenPicture& picture) {
    std::string out(kPbmHeader);
    out.append(reinterpret_cast<const char*>(picture.bits.data()), picture.bits.size());
    return out;
}

bool read_pbm_image(const std::string& data, ScreenPicture& picture) {
    const size_t header = std::strlen(kPbmHeader);
    // The size must be exact, 11 header bytes and 18000 of pixels, so that the copy below stays
    // inside `data`; the header must match byte for byte.
    if (data.size() != header + picture.bits.size() || data.compare(0, header, kPbmHeader) != 0)
        return false;
    std::memcpy(picture.bits.data(), data.data() + header, picture.bits.size());
    return true;
}

bool write_png_file(const std::string& path, const GrayImage& image, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory for the PNG";
        return false;
    }
    // Made before setjmp, so that a jump out of libpng skips no destructor. 1280 pixels take 160
    // bytes.
    std::vector<uint8_t> packed(static_cast<size_t>(image.width + 7) / 8);
    // With no error handlers given, libpng reports a failure by jumping back here; the unique_ptr
    // still closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write the PNG " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        std::fill(packed.begin(), packed.end(), 0);
        // Bit 7 is the leftmost pixel: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)) packed[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        png_write_row(png, packed.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Pushes out what stdio still buffers while a failure, such as a full disk, can be reported.
    if (std::fflush(file.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_screen_png(const std::string& path, const Console& console, const VideoMemory& video,
                      std::string& error) {
    ScreenPicture picture;
    compose_screen_picture(console, video, true, picture);
    GrayImage image;
    scale_to_4_3(picture, kScreenPngWidth, image);
    return write_png_file(path, image, error);
}

std::string screen_text(const Screen& screen) {
    std::string out;
    for (int row = 0; row < Screen::kRows; ++row)
        out += screen_row_text(screen, row) + "\n";
    return out;
}

}  // namespace kestrel
