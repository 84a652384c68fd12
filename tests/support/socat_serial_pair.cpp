/*
 * Runs socat as a child that joins two ptys under links in the temporary directory, and reads and
 * writes the host's end for the test. start and vanish alternate: vanish ends the child and waits
 * for the links to go, so that the next start waits for new links and does not take old ones for
 * them.
 */
#include "support/socat_serial_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace kestrel::testing {

SocatSerialPair::SocatSerialPair() {
    start();
}

void SocatSerialPair::start() {
    const std::string serial = "pty,raw,echo=0,link=" + device();
    const std::string host = "pty,raw,echo=0,link=" + dir_.file("host");
    socat_ = fork();
    if (socat_ < 0) throw std::runtime_error("fork failed");
    if (socat_ == 0) {
        execlp("socat", "socat", serial.c_str(), host.c_str(), static_cast<char*>(nullptr));
        // When socat cannot be executed, no links appear and the parent gives up after about five
        // seconds.
        _exit(127);
    }
    for (int waited = 0; !(dir_.exists("serial") && dir_.exists("host")); waited += 5) {
        if (waited > 5000) throw std::runtime_error("socat made no ptys");
        usleep(5000);
    }
    host_ = open(dir_.file("host").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (host_ < 0) throw std::runtime_error("cannot open the host's pty");
    termios t{};
    tcgetattr(host_, &t);
    cfmakeraw(&t);
    tcsetattr(host_, TCSANOW, &t);
}

SocatSerialPair::~SocatSerialPair() {
    vanish();
}

void SocatSerialPair::vanish() {
    if (host_ >= 0) close(host_);
    // Reset, like socat_ below, so that a second vanish, such as the destructor's, neither closes
    // nor kills again.
    host_ = -1;
    if (socat_ > 0) {
        kill(socat_, SIGTERM);
        int ignored;
        waitpid(socat_, &ignored, 0);
    }
    socat_ = -1;
    for (int waited = 0; dir_.exists("serial") || dir_.exists("host"); waited += 5) {
        if (waited > 5000) break;  // socat takes its links away as it ends
        usleep(5000);
    }
}

void SocatSerialPair::host_send(std::string_view bytes) const {
    if (write(host_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("the host could not send");
}

std::string SocatSerialPair::host_receive(size_t want, int timeout_ms) const {
    std::string got;
    char buf[256];
    pollfd p{host_, POLLIN, 0};
    while (got.size() < want && poll(&p, 1, timeout_ms) == 1) {
        // Reads no more than is still wanted; further bytes stay in the pty for the next call.
        ssize_t n = read(host_, buf, std::min(sizeof buf, want - got.size()));
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

}  // namespace kestrel::testing
