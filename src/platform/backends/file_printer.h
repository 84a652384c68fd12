#pragma once
// A printer that appends to a file (or writes to a device or FIFO given by path). The file is
// opened at the first use; while it cannot be opened or written the printer has failed, and
// every later use tries again. Nothing here ever blocks: a FIFO without a reader is a failure
// (its opening does not wait for one), and what a slow reader has not taken yet waits in a
// backlog, which fails the printer only once it is full.

#include <string>

#include "platform/backends/printer_backlog.h"
#include "platform/backends/unique_fd.h"
#include "platform/printer_backend.h"

namespace kestrel {

class FilePrinter final : public PrinterBackend {
  public:
    // The end: the rest is handed to a reader while it takes it, as for a printer command.
    static constexpr int kDrainIdleMs = 200;
    static constexpr int kDrainMs = 1000;

    explicit FilePrinter(std::string path);
    ~FilePrinter() override;
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;

    int fd() const override { return file_.get(); }
    bool ready() override;
    void put(uint8_t ch) override;
    bool failed() override { return !ready(); }
    void flush() override { write_out(); }
    bool has_pending() const override { return !backlog_.empty(); }

  private:
    // Opens the file when it is not open, retrying what a failed write left; false while that
    // does not succeed.
    bool usable();
    void write_out();

    std::string path_;
    UniqueFd file_;
    PrinterBacklog backlog_;
};

}  // namespace kestrel
