// Puts terminal settings back when the program is ended by a signal. The registry is a
// fixed array written before a slot is marked used, so a handler that interrupts an
// update sees either the old slot or the new one, and restores with tcsetattr and write.
#include "platform/tty_restore.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int ResetSequenceCapacity = 128;

struct TtySlot {
    volatile sig_atomic_t used;
    int fd;
    termios settings;
    bool releaseExclusive;
};

struct ResetSequence {
    volatile sig_atomic_t length;
    int fd;
    char bytes[ResetSequenceCapacity];
};

// Only the signal handler needs these to be reachable without an argument.
TtySlot ttySlots[TtyRestoreSlots];
ResetSequence resetSequence;

void restoreThenDie(int sig) {
    int savedErrno = errno;
    restoreAllTtys();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    errno = savedErrno;  // reached only if the default action does not end the process
}

}  // namespace

void registerTtyRestore(int fd, const termios& settings, bool releaseExclusive) {
    if (fd < 0) return;
    TtySlot* free = nullptr;
    for (TtySlot& s : ttySlots) {
        if (s.used && s.fd == fd) {
            s.used = 0;
            free = &s;
            break;
        }
        if (!s.used && free == nullptr) free = &s;
    }
    if (free == nullptr) return;  // full: this terminal is restored only by a normal close
    free->fd = fd;
    free->settings = settings;
    free->releaseExclusive = releaseExclusive;
    free->used = 1;
}

void unregisterTtyRestore(int fd) {
    for (TtySlot& s : ttySlots) {
        if (s.used && s.fd == fd) s.used = 0;
    }
}

void setTerminalResetSequence(int fd, const char* bytes) {
    resetSequence.length = 0;
    if (bytes == nullptr) return;
    std::size_t n = std::strlen(bytes);
    if (n > ResetSequenceCapacity - 1) n = ResetSequenceCapacity - 1;
    std::memcpy(resetSequence.bytes, bytes, n);
    resetSequence.fd = fd;
    resetSequence.length = static_cast<sig_atomic_t>(n);
}

void restoreAllTtys() {
    int length = resetSequence.length;
    for (int done = 0; length > 0 && done < length;) {
        ssize_t n = write(resetSequence.fd, resetSequence.bytes + done, static_cast<std::size_t>(length - done));
        if (n > 0) done += static_cast<int>(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    for (TtySlot& s : ttySlots) {
        if (!s.used) continue;
        tcsetattr(s.fd, TCSANOW, &s.settings);
        if (s.releaseExclusive) ioctl(s.fd, TIOCNXCL);
    }
}

void installTtyRestoreHandlers() {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // started under nohup or the like: stay ignored
        struct sigaction act {};
        act.sa_handler = restoreThenDie;
        sigemptyset(&act.sa_mask);
        sigaddset(&act.sa_mask, SIGTERM);
        sigaddset(&act.sa_mask, SIGHUP);
        sigaddset(&act.sa_mask, SIGQUIT);
        sigaction(sig, &act, nullptr);
    }
}
