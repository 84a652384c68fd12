#pragma once
// `|COMMAND`: a printer that feeds a command's standard input through a pipe. The command is
// started at the first use, in a session of its own with its output sent to /dev/null so that
// it cannot draw on kestrel's terminal. What it has not read yet waits in a backlog, so that
// printing never waits for it; the printer has failed while the backlog is full and for good
// once the command has gone.

#include <sys/types.h>

#include <string>

#include "platform/backends/printer_backlog.h"
#include "platform/backends/unique_fd.h"
#include "platform/printer_backend.h"

namespace kestrel {

class PipePrinter final : public PrinterBackend {
  public:
    // The end: the rest is handed on while the command takes it, for at most kDrainMs and
    // until it has taken nothing for kDrainIdleMs. A command that has read everything then
    // has kFinishMs to finish its work (an lpr submitting the job); one that has not is not
    // waited for. Then its process group gets SIGTERM and, kTermGraceMs later, SIGKILL.
    static constexpr int kDrainIdleMs = 200;
    static constexpr int kDrainMs = 1000;
    static constexpr int kFinishMs = 3000;
    static constexpr int kTermGraceMs = 200;

    explicit PipePrinter(std::string command);
    ~PipePrinter() override;
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    int fd() const override { return pipe_.get(); }
    bool ready() override;
    void put(uint8_t ch) override;
    bool failed() override { return !ready(); }
    void flush() override { write_out(); }
    bool has_pending() const override { return !backlog_.empty(); }

  private:
    bool start();
    void write_out();
    void command_gone();

    std::string command_;
    UniqueFd pipe_;
    pid_t pid_ = -1;
    bool gone_ = false;
    PrinterBacklog backlog_;
};

}  // namespace kestrel
