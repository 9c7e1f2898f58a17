// vcm-sim: one simulated control module on a pseudo-terminal, reached by the program as
// a serial device through a symbolic link (vantolix --com1 PATH). Runs on the real clock
// until SIGTERM, SIGINT or SIGHUP, then removes the link.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "sim/sim_module.h"

namespace {

constexpr int IdlePollMillis = 20;
constexpr int HangupSleepMillis = 10;
constexpr std::size_t ReadChunk = 256;

// Set by the signal handler; the only state it touches.
volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

struct SimArgs {
    SimOptions options;
    std::string link;
    bool help = false;
};

void printUsage(FILE* to) {
    std::fprintf(to,
                 "usage: vcm-sim --kind 2|3 [--old-error] --link PATH [--fault NAME] [--seed N] [--no-pacing]\n"
                 "  Serves one simulated control module on a pseudo-terminal linked at PATH,\n"
                 "  for instance: vcm-sim --kind 3 --link /tmp/vcm & vantolix --com1 /tmp/vcm\n"
                 "  --kind 2|3    module kind (default 3)\n"
                 "  --old-error   kind 2 module without a start ring\n"
                 "  --fault NAME  silent, nak, busy, bad-checksum, bad-crc, unplug-after-header,\n"
                 "                stall, odd-digits, overlong, lower-case, noise\n"
                 "  --seed N      memory contents (default 1)\n"
                 "  --no-pacing   send at full speed instead of 120 bytes a second\n");
}

bool parseNumber(const char* text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value <= max && text[0] != '-';
}

bool parseArgs(int argc, char** argv, SimArgs& a) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        unsigned long n = 0;
        if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--old-error") {
            a.options.oldError = true;
        } else if (arg == "--no-pacing") {
            a.options.paced = false;
        } else if (arg == "--kind" && hasValue && parseNumber(argv[i + 1], 3, n) && (n == 2 || n == 3)) {
            a.options.kind = static_cast<int>(n);
            ++i;
        } else if (arg == "--seed" && hasValue && parseNumber(argv[i + 1], 0xFFFFFFFFul, n)) {
            a.options.seed = static_cast<std::uint32_t>(n);
            ++i;
        } else if (arg == "--fault" && hasValue && simFaultFromName(argv[i + 1], a.options.fault)) {
            ++i;
        } else if (arg == "--link" && hasValue) {
            a.link = argv[++i];
        } else {
            std::fprintf(stderr, "vcm-sim: bad or incomplete argument: %s\n", arg.c_str());
            return false;
        }
    }
    if (a.help) return true;
    if (a.link.empty()) {
        std::fprintf(stderr, "vcm-sim: --link PATH is required\n");
        return false;
    }
    if (a.options.oldError && a.options.kind != 2) {
        std::fprintf(stderr, "vcm-sim: --old-error needs --kind 2\n");
        return false;
    }
    return true;
}

// The master side of a new pseudo-terminal whose slave is already raw, so nothing the
// module sends is echoed or translated before the program has set the device up.
int openPseudoTerminal(std::string& slaveName) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    const char* name = ptsname(master);
    if (name == nullptr) return -1;
    slaveName = name;
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return -1;
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B1200);
        cfsetospeed(&t, B1200);
        tcsetattr(slave, TCSANOW, &t);
    }
    // Closing it again makes the master report a hang-up until the program opens the slave.
    close(slave);
    return master;
}

bool makeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "vcm-sim: %s exists and is not a symbolic link; not replacing it\n", link.c_str());
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "vcm-sim: cannot create %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void removeLink(const std::string& link, const std::string& target) {
    char buf[4096];
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) return;
    buf[n] = '\0';
    if (target == buf) unlink(link.c_str());  // someone else's link stays
}

void installStopHandlers() {
    struct sigaction act {};
    act.sa_handler = requestStop;
    sigemptyset(&act.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &act, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int pollTimeoutMillis(const SimModule& m, std::int64_t now, bool outputWaiting) {
    if (outputWaiting) return IdlePollMillis;
    if (m.outgoing.empty()) return IdlePollMillis;
    std::int64_t wait = (m.nextDueMicros - now + 999) / 1000;
    return wait < 0 ? 0 : (wait > IdlePollMillis ? IdlePollMillis : static_cast<int>(wait));
}

struct Server {
    int master = -1;
    SimModule module;
    Clock clock = makeRealClock();
    std::string output;  // due bytes the pseudo-terminal has not taken yet
};

void takeInput(Server& s) {
    std::uint8_t buf[ReadChunk];
    ssize_t n = read(s.master, buf, sizeof buf);
    if (n > 0) simHostWrite(s.module, buf, static_cast<std::size_t>(n), clockMicros(s.clock));
}

void sendDue(Server& s) {
    std::uint8_t b;
    while (simHostRead(s.module, clockMicros(s.clock), b)) s.output.push_back(static_cast<char>(b));
    while (!s.output.empty()) {
        ssize_t n = write(s.master, s.output.data(), s.output.size());
        if (n <= 0) return;  // full or hung up: try again on the next turn
        s.output.erase(0, static_cast<std::size_t>(n));
    }
}

// While no program holds the slave, what the module sends is lost, as on a loose cable.
void discardWhileAway(Server& s) {
    s.output.clear();
    std::uint8_t b;
    if (s.module.contacted) {
        while (simHostRead(s.module, clockMicros(s.clock), b)) {
        }
    }
}

int serve(Server& s) {
    while (!stopRequested) {
        pollfd p{s.master, static_cast<short>(POLLIN | (s.output.empty() ? 0 : POLLOUT)), 0};
        int ready = poll(&p, 1, pollTimeoutMillis(s.module, clockMicros(s.clock), !s.output.empty()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "vcm-sim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (p.revents & POLLIN) takeInput(s);
        if ((p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            discardWhileAway(s);
            usleep(HangupSleepMillis * 1000);
            continue;
        }
        sendDue(s);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SimArgs args;
    if (!parseArgs(argc, argv, args)) {
        printUsage(stderr);
        return 2;
    }
    if (args.help) {
        printUsage(stdout);
        return 0;
    }
    installStopHandlers();
    Server server;
    std::string slave;
    server.master = openPseudoTerminal(slave);
    if (server.master < 0) {
        std::fprintf(stderr, "vcm-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (!makeLink(args.link, slave)) return 1;
    simInit(server.module, args.options);
    std::printf("vcm-sim: kind %d module (seed %u, fault %s%s) listening on %s -> %s\n", server.module.options.kind,
                static_cast<unsigned>(args.options.seed), simFaultName(args.options.fault),
                args.options.paced ? "" : ", unpaced", args.link.c_str(), slave.c_str());
    std::fflush(stdout);
    int status = serve(server);
    removeLink(args.link, slave);
    close(server.master);
    return status;
}
