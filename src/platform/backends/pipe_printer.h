#pragma once
// `|COMMAND`: a printer that feeds a command's standard input through a pipe. The command is
// started at the first use, in a session of its own with its output sent to /dev/null so that
// it cannot draw on kestrel's terminal. The printer is not ready while the pipe is full and has
// failed for good once the command has gone.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/backends/unique_fd.h"
#include "platform/printer_backend.h"

namespace kestrel {

class PipePrinter final : public PrinterBackend {
  public:
    static constexpr size_t kBufferSize = 4096;
    // How long the end waits for the command to take the rest and finish.
    static constexpr int kFinishTimeoutMs = 5000;

    explicit PipePrinter(std::string command);
    // Hands the command what is left, closes its input and waits for it to finish.
    ~PipePrinter() override;
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    int fd() const override { return pipe_.get(); }
    bool ready() override;
    void put(uint8_t ch) override;
    bool failed() override;
    void flush() override { write_out(); }
    bool has_pending() const override { return !pending_.empty(); }

  private:
    bool start();
    void write_out();
    void command_gone();

    std::string command_;
    UniqueFd pipe_;
    pid_t pid_ = -1;
    bool gone_ = false;
    std::vector<uint8_t> pending_;
};

}  // namespace kestrel
