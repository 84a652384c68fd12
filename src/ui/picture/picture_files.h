#pragma once
// Pictures and screen text as files: PBM (P4) of a 640x225 picture, PNG of a scaled one, the
// 25 rows as text.

#include <string>

#include "platform/screen.h"
#include "ui/picture/screen_picture.h"

namespace kestrel {

// P4, 640x225, the top scan line first; a lit pixel is a 1 (black on paper).
std::string pbm_image(const ScreenPicture& picture);
// Reads what pbm_image writes (any P4 of 640x225); false when `data` is not one.
bool read_pbm_image(const std::string& data, ScreenPicture& picture);

// A one-bit grey PNG, lit pixels white. False with a reason in `error` when it fails.
bool write_png_file(const std::string& path, const GrayImage& image, std::string& error);

// The whole screen as its monitor shows it (the text, the 25th line, the cursor and the plane)
// in a PNG of kScreenPngWidth x 960: 4:3, two image pixels for each screen pixel across.
constexpr int kScreenPngWidth = 1280;
bool write_screen_png(const std::string& path, const Console& console, const VideoMemory& video,
                      std::string& error);

// The 25 rows as UTF-8, trailing blanks trimmed, each ending with a newline.
std::string screen_text(const Screen& screen);

}  // namespace kestrel
