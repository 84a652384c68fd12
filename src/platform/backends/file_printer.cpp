#include "platform/backends/file_printer.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrel {

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {}

FilePrinter::~FilePrinter() {
    if (!backlog_.empty() && usable()) backlog_.drain(file_.get(), kDrainIdleMs, kDrainMs);
}

bool FilePrinter::usable() {
    if (file_) return true;
    file_.reset(
        ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file_ && !backlog_.empty()) write_out();  // what a failed write left behind
    return static_cast<bool>(file_);
}

bool FilePrinter::ready() {
    if (!usable()) return false;
    if (backlog_.full()) write_out();
    return file_ && !backlog_.full();
}

// Written out a line (or a page) at a time, and what is left at the next wait of the program,
// so the file follows the printing closely without a system call per character.
void FilePrinter::put(uint8_t ch) {
    backlog_.push(ch);
    if (ch == '\n' || ch == '\f' || backlog_.full()) write_out();
}

// A full disk, a vanished device or reader: the text is kept and the file opened anew at the
// next use.
void FilePrinter::write_out() {
    if (file_ && !backlog_.write_to(file_.get())) file_.reset();
}

}  // namespace kestrel
