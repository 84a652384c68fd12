#pragma once
// Ymodem's block 0: the file's name, NUL, then its length in decimal, its time of last change
// in octal seconds since 1970 and its mode in octal, separated by blanks; all of it NUL where the
// batch ends. What a receiver may take of a sender's name: never a path, only a name in the
// receiving directory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

struct YmodemHeader {
    std::string name;  // as sent, up to its NUL; empty: the batch has ended
    std::optional<uint32_t> size;
    std::optional<int64_t> time;
    std::optional<uint32_t> mode;
};

YmodemHeader parse_ymodem_header(const uint8_t* data, size_t n);

// Fills `out` (n bytes, at least 128) with the header of a file, NUL after it; false when it
// does not fit.
bool format_ymodem_header(std::string_view name, uint32_t size, std::optional<int64_t> time,
                          uint32_t mode, uint8_t* out, size_t n);

// The name a received file takes in the current directory: the last part of the sender's path
// (after "/", "\" or a drive's ":"), kept as it is when it is an 8.3 name, else shortened as the
// directory search shortens host names ("verylongname.txt" -> "VERYLO~1.TXT"), its control
// characters, blanks and other characters no MS-DOS name holds left out. Empty when nothing of it
// can name a file ("", ".", "..", "/", control characters alone).
std::string ymodem_local_name(std::string_view sent);

}  // namespace kestrel
