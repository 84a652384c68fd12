/*
 * Runs a shell command with its standard input and output joined to the serial port, and keeps the
 * latest line it wrote to standard error. start() forks the child and holds on to one end of a
 * socket pair for the data and the reading end of a pipe for the errors. The environment then
 * calls watch() and service(), which runs pump(): it moves bytes both ways, notices the child's
 * end and lets the last output drain. stop() ends the child by force, here when the line is lost
 * or the object is destroyed.
 */
#include "platform/line_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/backends/child_process.h"

namespace kestrel {

namespace {
// The status of a program that could not be run, as a shell gives it.
constexpr int kCannotRun = 127;
constexpr size_t kChunk = 4096;

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Close-on-exec keeps this descriptor out of programs started later, which would otherwise
    // hold the line or pipe open.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void write_all(int fd, const char* text) {
    for (size_t n = std::strlen(text); n > 0;) {
        const ssize_t w = ::write(fd, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}
}  // namespace

LineProgram::LineProgram(SerialPort& port, Environment& environment)
    : port_(port), environment_(environment) {
    environment_.add(this);
}

// The descriptors are closed last because stop() still reads the error pipe.
LineProgram::~LineProgram() {
    environment_.remove(this);
    if (pid_ > 0 && !ended_) stop();
    close_data();
    close_errors();
}

void LineProgram::close_data() {
    if (data_ >= 0) ::close(data_);
    data_ = -1;
}

void LineProgram::close_errors() {
    if (errors_ >= 0) ::close(errors_);
    errors_ = -1;
}

bool LineProgram::start(const std::string& command, const std::vector<std::string>& names,
                        const std::string& directory, std::string& error) {
    int data[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, data) != 0) {
        error = std::string("cannot make the program's line: ") + std::strerror(errno);
        return false;
    }
    int errors[2];
    if (pipe(errors) != 0) {
        error = std::string("cannot make the program's error pipe: ") + std::strerror(errno);
        ::close(data[0]);
        ::close(data[1]);
        return false;
    }
    // Everything the child needs is made before fork: it may only make async-signal-safe calls.
    std::vector<std::string> args = {"sh", "-c", command, "sh"};
    args.insert(args.end(), names.begin(), names.end());
    // These pointers lead into the strings of args, which must not change or go away before
    // execv().
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string no_directory = "sh: cannot enter the directory " + directory + "\n";
    static const char kNoShell[] = "kestrel: cannot run /bin/sh\n";

    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start the program: ") + std::strerror(errno);
        for (int fd : {data[0], data[1], errors[0], errors[1]})
            ::close(fd);
        return false;
    }
    if (pid == 0) {
        // The child leads a new session and process group, so its process number is also the group
        // number that stop() signals with kill(-pid_).
        setsid();
        reset_signals_for_exec();
        dup2(data[1], STDIN_FILENO);
        dup2(data[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        // The child drops its spare copies, or its own copy of the parent's end would keep the
        // socket from reporting that the parent has closed it. Numbers 0 to 2 stay open as the
        // standard streams.
        for (int fd : {data[0], data[1], errors[0], errors[1]})
            if (fd > STDERR_FILENO) ::close(fd);
        if (chdir(directory.c_str()) != 0) {
            write_all(STDERR_FILENO, no_directory.c_str());
            _exit(kCannotRun);
        }
        execv("/bin/sh", argv.data());
        write_all(STDERR_FILENO, kNoShell);
        _exit(kCannotRun);
    }
    ::close(data[1]);
    ::close(errors[1]);
    // Non-blocking mode is set on the parent's ends alone; the program's own ends keep blocking as
    // programs expect.
    set_nonblocking(data[0]);
    set_nonblocking(errors[0]);
    data_ = data[0];
    errors_ = errors[0];
    pid_ = pid;
    // A line held back by the receive flow control would starve the program.
    port_.hold_reading(false);
    return true;
}

bool LineProgram::line_to_program() {
    bool moved = false;
    const uint8_t status = port_.status();
    if (status & kStatusDeviceError) line_lost_ = true;
    // Once the program has ended, what the line brings is the terminal's again.
    while (!ended_ && port_.rx_count() > 0) {
        const size_t n = port_.contiguous_waiting();
        // With the program's input gone, received bytes are discarded so that they do not pile up
        // on the line.
        if (input_closed_) {
            port_.consume(n);
            moved = true;
        } else {
            // MSG_NOSIGNAL turns a closed far end into an error return; without it SIGPIPE could
            // end this whole process.
            const ssize_t w = ::send(data_, port_.waiting_data(), n, MSG_NOSIGNAL);
            if (w < 0 && (errno == EAGAIN || errno == EINTR)) break;
            if (w <= 0) {
                input_closed_ = true;
                continue;
            }
            port_.consume(static_cast<size_t>(w));
            moved = true;
        }
        if (port_.status() & kStatusDeviceError) line_lost_ = true;
    }
    // A far end that has gone counts as a lost line only after the bytes it sent have been used
    // up, both those waiting and those staged.
    if (port_.rx_count() == 0 && port_.staged_bytes() == 0 && port_.far_end_gone())
        line_lost_ = true;
    return moved;
}

bool LineProgram::program_to_line() {
    bool moved = false;
    uint8_t buf[kChunk];
    while (!output_ended_ && data_ >= 0) {
        // Reading no more than the port has room for leaves the rest in the socket, which in time
        // blocks a program that writes faster than the line sends.
        const size_t room = std::min(port_.output_room(), sizeof buf);
        if (room == 0) break;
        const ssize_t r = ::read(data_, buf, room);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (r <= 0) {
            output_ended_ = true;
            break;
        }
        port_.put_raw(buf, static_cast<size_t>(r));
        moved = true;
    }
    port_.flush();
    return moved;
}

// Splits standard error into lines at CR or LF, so CR LF yields one line and a blank that is
// ignored. One call reads at most 64 * 1024 = 65536 bytes. An unfinished line waits in partial_
// for the next call, and characters beyond kLineLimit are dropped.
bool LineProgram::take_errors() {
    bool moved = false;
    char buf[1024];
    // A program that floods its standard error still leaves time for the line and the keys.
    for (int reads = 0; errors_ >= 0 && reads < 64; ++reads) {
        const ssize_t r = ::read(errors_, buf, sizeof buf);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (r <= 0) {
            close_errors();
            break;
        }
        moved = true;
        for (ssize_t i = 0; i < r; ++i) {
            const char c = buf[i];
            if (c == '\n' || c == '\r') {
                const bool blank = partial_.find_first_not_of(' ') == std::string::npos;
                // A line that repeats the one before does not raise the change count.
                if (!blank && partial_ != error_line_) {
                    error_line_ = partial_;
                    ++error_changes_;
                }
                partial_.clear();
            } else if (c == '\t') {
                if (partial_.size() < kLineLimit) partial_ += ' ';
            } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
                if (partial_.size() < kLineLimit) partial_ += c;
            }
        }
    }
    return moved;
}

void LineProgram::reap(int wait_status, uint64_t now_us) {
    ended_ = true;
    ended_us_ = now_us;
    exit_status_ = shell_exit_status(wait_status);
    pid_ = -1;
}

// One pass over all the work; true when something moved. After the program has ended, passes go on
// until its output is drained, the line is lost or kDrainUs has gone by, and only then is
// finished_ set.
bool LineProgram::pump(uint64_t now_us) {
    if (finished_) return false;
    bool moved = take_errors();
    moved = program_to_line() || moved;
    moved = line_to_program() || moved;
    if (!ended_) {
        int status = 0;
        // WNOHANG makes waitpid() return 0 while the program still runs, so this does not block.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reap(status, now_us);
            moved = true;
        }
    }
    if (ended_) {
        // What the program wrote last (the final acknowledgement) still goes out; a line that
        // takes nothing, or a child of the program that holds its output open, ends the wait.
        program_to_line();
        take_errors();
        // Drained means that the program's output has reached its end and the port's output queue
        // is empty, its room being the full size again.
        const bool drained = output_ended_ && port_.output_room() == SerialPort::kOutputSize;
        if (drained || line_lost_ || now_us - ended_us_ >= kDrainUs) {
            // A last message without a line end would otherwise stay in partial_ and be lost.
            if (!partial_.empty()) {
                error_line_ = partial_;
                ++error_changes_;
                partial_.clear();
            }
            close_data();
            close_errors();
            finished_ = true;
        }
    } else if (line_lost_) {
        // This marks the program as ended; a later pass finishes up and closes the descriptors.
        stop();
    }
    return moved;
}

// Blocks the caller for up to about kStopGraceMs while the program reacts to SIGTERM, then kills
// the whole group and reaps the child. Does nothing when no program is running.
void LineProgram::stop() {
    if (pid_ <= 0 || ended_) return;
    stopped_ = true;
    // The grace is counted on the clock, not in pauses, which a busy machine stretches.
    kill(-pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
    while (std::chrono::steady_clock::now() < end) {
        siginfo_t info{};
        // WNOWAIT looks without reaping. With WNOHANG the call also succeeds when nothing has
        // ended, so si_pid, zeroed beforehand, tells the two cases apart.
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_)
            break;
        poll(nullptr, 0, 2);
    }
    // Whatever it started goes too; it is reaped only now, so that its number, which is the
    // group's, cannot have been given to another process.
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reap(status, 0);
    // Nothing it wrote is waited for any more.
    output_ended_ = true;
    // With the end set at time zero, the next pump() sees the drain time as long past and does not
    // wait for it.
    ended_us_ = 0;
    take_errors();
}

int LineProgram::watch(pollfd* fds, int max) {
    int n = 0;
    if (data_ >= 0 && n < max) {
        short events = 0;
        // Each event is asked for only while it can be acted on; a readable socket with no output
        // room would make every poll return at once.
        if (!output_ended_ && port_.output_room() > 0) events |= POLLIN;
        if (port_.rx_count() > 0 && !input_closed_) events |= POLLOUT;
        if (events) {
            fds[n].fd = data_;
            fds[n].events = events;
            fds[n].revents = 0;
            ++n;
        }
    }
    if (errors_ >= 0 && n < max) {
        fds[n].fd = errors_;
        fds[n].events = POLLIN;
        fds[n].revents = 0;
        ++n;
    }
    return n;
}

// The poll results are not needed: the descriptors do not block, so pump() simply tries each one.
void LineProgram::service(const pollfd*, int, uint64_t now_us) {
    pump(now_us);
}

}  // namespace kestrel
