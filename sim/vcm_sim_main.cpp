// vcm-sim: one simulated control module on a pseudo-terminal, reached by the program as
// a serial device through a symbolic link (vantolix --com1 PATH). Runs on the real clock
// until SIGTERM, SIGINT or SIGHUP, then removes the link.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/option_table.h"
#include "sim/sim_module.h"
#include "sim/trace_replay.h"

namespace {

constexpr int IdlePollMillis = 20;
constexpr int HangupSleepMillis = 10;
constexpr std::size_t ReadChunk = 256;
constexpr int ExitUsage = 2;
constexpr int ExitWriteFailed = 1;
// The simulator comes with the program it serves, and carries its version.
constexpr const char* VersionText = "vcm-sim (VANTOLIX 6.00d)\n";
constexpr unsigned long LargestSeed = 0xFFFFFFFFul;

// Set by the signal handler; the only state it touches.
volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

struct SimArgs {
    SimOptions options;
    std::string link;
    std::string replayFile;          // serve the module side of this trace
    bool replayTiming = false;       // with the trace's own timing
    bool moduleOptionGiven = false;  // --kind, --old-error, --seed or --fault
    bool help = false;
    bool version = false;
    std::string error;  // a refused value, as it is told
};

void printUsage(FILE* to) {
    std::fprintf(to,
                 "usage: vcm-sim --link PATH [--kind 2|3] [--old-error] [--fault NAME] [--seed N] [--no-pacing]\n"
                 "       vcm-sim --link PATH --replay FILE [--replay-timing | --no-pacing]\n"
                 "  Serves one simulated control module on a pseudo-terminal linked at PATH,\n"
                 "  for instance: vcm-sim --kind 3 --link /tmp/vcm &\n"
                 "                VANTOLIX_COM1=/tmp/vcm vantolix\n"
                 "  --kind 2|3    module kind (default 3)\n"
                 "  --old-error   kind 2 module without a start ring\n"
                 "  --fault NAME  silent, nak, busy, bad-checksum, bad-crc, unplug-after-header,\n"
                 "                unplug-after-data, stall, odd-digits, overlong, lower-case, noise\n"
                 "  --seed N      memory contents (default 1)\n"
                 "  --no-pacing   send at full speed instead of 120 characters a second\n"
                 "  --replay FILE the module side of a trace written by vantolix --trace: after\n"
                 "                each command that matches the trace, what the traced module\n"
                 "                sent; a command the trace did not have is told on standard\n"
                 "                error and the module falls silent\n"
                 "  --replay-timing  with --replay: the trace's own timing instead of\n"
                 "                120 characters a second\n"
                 "  -h, --help    this text\n"
                 "  --version     the version\n");
}

bool parseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && value <= max && text[0] != '-';
}

// An option's value that is not one it takes: the line naming it and what it takes.
bool refuseValue(SimArgs& a, const char* option, const std::string& value, const std::string& taken) {
    a.error = std::string(option) + " " + value + ": " + taken;
    return false;
}

// What each option with a value takes, as a refused value is told.
std::string kindsTaken() { return "the kind is 2 or 3"; }
std::string seedsTaken() { return "the seed is a whole number from 0 to 4294967295"; }
std::string faultsTaken() { return "the faults are " + simFaultNameList(); }
std::string linkTaken() { return "the path of the link"; }
std::string replayTaken() { return "a trace file"; }

bool applyHelp(SimArgs& a, const std::string&) { return a.help = true; }
bool applyVersion(SimArgs& a, const std::string&) { return a.version = true; }
bool applyOldError(SimArgs& a, const std::string&) {
    a.options.oldError = true;
    return a.moduleOptionGiven = true;
}
bool applyNoPacing(SimArgs& a, const std::string&) {
    a.options.paced = false;
    return true;
}
bool applyReplayTiming(SimArgs& a, const std::string&) { return a.replayTiming = true; }
bool applyKind(SimArgs& a, const std::string& value) {
    unsigned long n = 0;
    if (!parseNumber(value, 3, n) || (n != 2 && n != 3)) return refuseValue(a, "--kind", value, kindsTaken());
    a.options.kind = static_cast<int>(n);
    return a.moduleOptionGiven = true;
}
bool applySeed(SimArgs& a, const std::string& value) {
    unsigned long n = 0;
    if (!parseNumber(value, LargestSeed, n)) return refuseValue(a, "--seed", value, seedsTaken());
    a.options.seed = static_cast<std::uint32_t>(n);
    return a.moduleOptionGiven = true;
}
bool applyFault(SimArgs& a, const std::string& value) {
    if (!simFaultFromName(value, a.options.fault)) return refuseValue(a, "--fault", value, faultsTaken());
    return a.moduleOptionGiven = true;
}
bool applyLink(SimArgs& a, const std::string& value) {
    a.link = value;
    return true;
}
bool applyReplay(SimArgs& a, const std::string& value) {
    a.replayFile = value;
    return true;
}

// The same table mechanism as vantolix's command line: "--opt VALUE" and "--opt=VALUE".
// A value is the next argument as it stands ("--seed -1" is a refused seed).
constexpr OptionSpec<SimArgs> SimOptionTable[] = {
    {"--help", ValueRule::None, applyHelp, false},
    {"-h", ValueRule::None, applyHelp, false},
    {"--version", ValueRule::None, applyVersion, false},
    {"--old-error", ValueRule::None, applyOldError, false},
    {"--no-pacing", ValueRule::None, applyNoPacing, false},
    {"--replay-timing", ValueRule::None, applyReplayTiming, false},
    {"--kind", ValueRule::Next, applyKind, false, kindsTaken},
    {"--seed", ValueRule::Next, applySeed, false, seedsTaken},
    {"--fault", ValueRule::Next, applyFault, false, faultsTaken},
    {"--link", ValueRule::Next, applyLink, false, linkTaken},
    {"--replay", ValueRule::Next, applyReplay, false, replayTaken},
};

bool parseArgs(int argc, char** argv, SimArgs& a) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> operands;
    std::string error;
    const OptionsRead read = readOptions(SimOptionTable, args, a, operands, error);
    if (read == OptionsRead::Unknown || (read == OptionsRead::All && !operands.empty())) {
        std::fprintf(stderr, "vcm-sim: bad or incomplete argument: %s\n",
                     error.empty() ? operands.front().c_str() : error.c_str());
        return false;
    }
    if (read == OptionsRead::Refused) {
        std::fprintf(stderr, "vcm-sim: %s\n", error.empty() ? a.error.c_str() : error.c_str());
        return false;
    }
    if (a.help || a.version) return true;
    if (a.link.empty()) {
        std::fprintf(stderr, "vcm-sim: --link PATH is required\n");
        return false;
    }
    if (!a.replayFile.empty() && a.moduleOptionGiven) {
        std::fprintf(
            stderr,
            "vcm-sim: --replay serves the traced module: --kind, --old-error, --seed and --fault do not go with it\n");
        return false;
    }
    if (a.replayTiming && (a.replayFile.empty() || !a.options.paced)) {
        std::fprintf(stderr, "vcm-sim: --replay-timing goes with --replay and not with --no-pacing\n");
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

struct Server {
    int master = -1;
    bool replaying = false;  // serves `replay` instead of `module`
    SimModule module;
    ReplayModule replay;
    Clock clock = makeRealClock();
    std::string output;  // due bytes the pseudo-terminal has not taken yet
};

// When the module side next has something to do; -1 for nothing pending.
std::int64_t nextDueMicros(const Server& s) {
    if (s.replaying) return replayNextDue(s.replay);
    return s.module.outgoing.empty() ? -1 : s.module.nextDueMicros;
}

int pollTimeoutMillis(const Server& s, std::int64_t now) {
    std::int64_t due = nextDueMicros(s);
    if (!s.output.empty() || due < 0) return IdlePollMillis;
    std::int64_t wait = (due - now + 999) / 1000;
    return wait < 0 ? 0 : (wait > IdlePollMillis ? IdlePollMillis : static_cast<int>(wait));
}

void tellNotices(Server& s) {
    for (const std::string& text : s.replay.notices) std::fprintf(stderr, "vcm-sim: %s\n", text.c_str());
    s.replay.notices.clear();
}

bool moduleRead(Server& s, std::uint8_t& byte) {
    std::int64_t now = clockMicros(s.clock);
    if (!s.replaying) return simHostRead(s.module, now, byte);
    replayContact(s.replay, now);
    tellNotices(s);
    return replayHostRead(s.replay, now, byte);
}

void takeInput(Server& s) {
    std::uint8_t buf[ReadChunk];
    ssize_t n = read(s.master, buf, sizeof buf);
    if (n <= 0) return;
    if (!s.replaying) {
        simHostWrite(s.module, buf, static_cast<std::size_t>(n), clockMicros(s.clock));
        return;
    }
    replayHostWrite(s.replay, buf, static_cast<std::size_t>(n), clockMicros(s.clock));
    tellNotices(s);
}

void sendDue(Server& s) {
    std::uint8_t b;
    while (moduleRead(s, b)) s.output.push_back(static_cast<char>(b));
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
    bool contacted = s.replaying ? s.replay.contacted : s.module.contacted;
    if (contacted) {
        while (moduleRead(s, b)) {
        }
    }
}

// The traced device went at this point of the trace: the pseudo-terminal goes too, so the
// program finds its device gone just as it did.
bool replayedDeviceGone(Server& s) {
    if (!s.replaying || !s.output.empty() || !replayDeviceGone(s.replay, clockMicros(s.clock))) return false;
    std::fprintf(stderr, "vcm-sim: the traced device went here (unplugged); the replay ends\n");
    return true;
}

int serve(Server& s) {
    while (!stopRequested) {
        pollfd p{s.master, static_cast<short>(POLLIN | (s.output.empty() ? 0 : POLLOUT)), 0};
        int ready = poll(&p, 1, pollTimeoutMillis(s, clockMicros(s.clock)));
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
        if (replayedDeviceGone(s)) return 0;
    }
    return 0;
}

// The trace to replay, read and checked whole before the pseudo-terminal is made.
bool loadReplay(const SimArgs& args, Server& s) {
    std::ifstream in(args.replayFile, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vcm-sim: cannot read %s: %s\n", args.replayFile.c_str(), std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ReplayEvent> events;
    std::string error;
    if (!parseTraceText(text.str(), events, error)) {
        std::fprintf(stderr, "vcm-sim: %s: %s\n", args.replayFile.c_str(), error.c_str());
        return false;
    }
    ReplayPacing pacing =
        args.replayTiming ? ReplayPacing::Recorded : (args.options.paced ? ReplayPacing::Line : ReplayPacing::None);
    replayInit(s.replay, std::move(events), pacing, clockMicros(s.clock));
    s.replaying = true;
    return true;
}

void tellListening(const SimArgs& args, const Server& s, const std::string& slave) {
    if (s.replaying) {
        std::printf("vcm-sim: replaying %s (%s) listening on %s -> %s\n", args.replayFile.c_str(),
                    args.replayTiming ? "traced timing" : (args.options.paced ? "120 characters a second" : "unpaced"),
                    args.link.c_str(), slave.c_str());
    } else {
        std::printf("vcm-sim: kind %d module (seed %u, fault %s%s) listening on %s -> %s\n", s.module.options.kind,
                    static_cast<unsigned>(args.options.seed), simFaultName(args.options.fault),
                    args.options.paced ? "" : ", unpaced", args.link.c_str(), slave.c_str());
    }
    std::fflush(stdout);
}

// --help and --version: a text that did not reach its reader (a full disk, a closed
// pipe) is told.
bool informationWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "vcm-sim: cannot write to standard output: %s\n", std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    SimArgs args;
    if (!parseArgs(argc, argv, args)) {
        std::fprintf(stderr, "vcm-sim --help lists the options\n");
        return ExitUsage;
    }
    if (args.help) printUsage(stdout);
    else if (args.version) std::fputs(VersionText, stdout);
    if (args.help || args.version) return informationWritten() ? 0 : ExitWriteFailed;
    auto server = std::make_unique<Server>();
    if (!args.replayFile.empty() && !loadReplay(args, *server)) return ExitUsage;
    installStopHandlers();
    std::string slave;
    server->master = openPseudoTerminal(slave);
    if (server->master < 0) {
        std::fprintf(stderr, "vcm-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (!makeLink(args.link, slave)) return 1;
    if (!server->replaying) simInit(server->module, args.options);
    tellListening(args, *server, slave);
    int status = serve(*server);
    removeLink(args.link, slave);
    close(server->master);
    return status;
}
