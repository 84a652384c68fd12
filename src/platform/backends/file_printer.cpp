#include "platform/backends/file_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel {

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {
    pending_.reserve(kBufferSize);
}

FilePrinter::~FilePrinter() {
    if (!pending_.empty() && usable()) write_out();
}

bool FilePrinter::usable() {
    if (file_) return true;
    file_.reset(
        ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file_ && !pending_.empty()) write_out();  // what a failed write left behind
    return static_cast<bool>(file_);
}

bool FilePrinter::ready() {
    if (!usable()) return false;
    if (pending_.size() >= kBufferSize) write_out();
    return file_ && pending_.size() < kBufferSize;
}

// Written out a line (or a page) at a time, and what is left at the next wait of the program,
// so the file follows the printing closely without a system call per character.
void FilePrinter::put(uint8_t ch) {
    pending_.push_back(ch);
    if (ch == '\n' || ch == '\f' || pending_.size() >= kBufferSize) write_out();
}

void FilePrinter::write_out() {
    if (!file_) return;
    size_t done = 0;
    while (done < pending_.size()) {
        ssize_t w = ::write(file_.get(), pending_.data() + done, pending_.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // A full disk, a vanished device: keep the text and open the file anew at the next use.
        file_.reset();
        break;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
}

}  // namespace kestrel
