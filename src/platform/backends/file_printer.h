#pragma once
// A printer that appends to a file (or writes to a device or FIFO given by path). The file is
// opened at the first use; while it cannot be opened or written the printer has failed, and
// every later use tries again. Nothing here ever blocks: a FIFO without a reader is a failure,
// one whose reader is slow makes the printer not ready.

#include <string>
#include <vector>

#include "platform/backends/unique_fd.h"
#include "platform/printer_backend.h"

namespace kestrel {

class FilePrinter final : public PrinterBackend {
  public:
    static constexpr size_t kBufferSize = 4096;

    explicit FilePrinter(std::string path);
    ~FilePrinter() override;
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;

    int fd() const override { return file_.get(); }
    bool ready() override;
    void put(uint8_t ch) override;
    bool failed() override { return !usable(); }
    void flush() override { write_out(); }
    bool has_pending() const override { return !pending_.empty(); }

  private:
    // Opens the file when it is not open, retrying what a failed write left; false while that
    // does not succeed.
    bool usable();
    void write_out();

    std::string path_;
    UniqueFd file_;
    std::vector<uint8_t> pending_;
};

}  // namespace kestrel
