#pragma once
// `exec:COMMAND`: a program on a pseudo-terminal of 80 columns and 24 rows. The program's end
// (end of file or EIO on the master) is the line's hangup; its exit status is kept for the
// exit of kestrel, and reconnect() starts it again.

#include <sys/types.h>

#include <string>

#include "platform/backends/unique_fd.h"
#include "platform/console_grammar.h"
#include "platform/line_backend.h"

namespace kestrel {

class PtyLine final : public LineBackend {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 24;

    enum class Start { Now, Later };

    // Runs `/bin/sh -c COMMAND`, or, when the command is the user's login shell itself, that
    // shell as a login shell, as a terminal's first shell is. The child gets TERM=`term`, LINES
    // and COLUMNS, an INPUTRC with bracketed paste off (see child_inputrc.h), kestrel's own
    // terminfo entry (child_terminfo.h), a single-byte character type (child_locale.h) and
    // kestrel's working directory. With the strict Z19 console (`console` z19), which shows
    // the escape sequences of colours and looks as text, it is also asked for none: NO_COLOR=1,
    // GROFF_NO_SGR=1 and no COLORTERM. Started now, a failure to get a pty throws BackendError;
    // started later, by start(), it is a program that ended at once with status 127.
    PtyLine(std::string command, std::string term, Start when = Start::Now,
            ConsoleGrammar console = ConsoleGrammar::ansi);
    ~PtyLine() override;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool has_rate() const override { return false; }
    int fd() const override { return master_.get(); }
    size_t read(uint8_t* buf, size_t n) override;
    size_t write(const uint8_t* buf, size_t n) override;
    bool hung_up() const override { return ended_; }
    bool reconnect() override;
    int exit_status() const override { return exit_status_; }
    std::string ending() const override;
    void start() override;
    void hang_up() override {
        if (!ended_) program_ended();
    }

    pid_t pid() const { return pid_; }

  private:
    bool spawn(std::string& error);
    void program_ended();

    std::string command_;
    std::string term_;
    ConsoleGrammar console_;
    UniqueFd master_;
    pid_t pid_ = -1;
    bool started_ = false;
    bool ended_ = false;
    int exit_status_ = 0;
    std::string start_error_;
};

}  // namespace kestrel
