/* The floor of the whole-program benchmark: a greedy bare reader of a pty. It runs
 * `/bin/sh -c COMMAND` on a pseudo-terminal of 80x24, reads the master in blocking reads of
 * 64 KB as fast as the kernel gives, and throws the bytes away. What it costs is what a pty
 * costs its reader, with no screen behind it.
 *
 *     bare_reader COMMAND
 *
 * Its exit status is the command's; the count of bytes and reads goes to standard error.
 */
#include <errno.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bare_reader COMMAND\n");
        return 2;
    }
    struct winsize size = {.ws_row = 24, .ws_col = 80};
    int master = -1;
    const pid_t pid = forkpty(&master, NULL, NULL, &size);
    if (pid < 0) {
        perror("bare_reader: forkpty");
        return 1;
    }
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", argv[1], (char*)NULL);
        _exit(127);
    }
    static char block[64 * 1024];
    long long bytes = 0, reads = 0;
    for (;;) {
        const ssize_t n = read(master, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; /* EIO: the program has closed its terminal */
        bytes += n;
        ++reads;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    fprintf(stderr, "bare_reader: %lld bytes in %lld reads\n", bytes, reads);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
