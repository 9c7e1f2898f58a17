// Times one paced download of a kind 3 module over a pseudo-terminal, through the real
// termios path on a real clock: the program's download sequence on the slave side, the
// simulated module on the master side in a thread of its own. Prints the transfer time
// against the time the module's bytes need on the wire at 1200 baud (the overhead must
// stay within 2 %) and the processor time the program's thread used (goal: at most 1 %
// of one core).
//
//   download_bench [--seed N]
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "link/download_sequence.h"
#include "link/handshake.h"
#include "frame/serial_port.h"
#include "frame/program_state.h"

namespace {

constexpr double OverheadLimitPercent = 2.0;
constexpr double CpuGoalPercent = 1.0;
constexpr int ResultPausesMs = 2000;           // the two one-second pauses of the result
constexpr std::int64_t IdleWaitMicros = 5000;  // the module's look at the line when it has nothing to send

// The module's side of the cable.
struct ModuleLine {
    int master = -1;
    SimModule module;
    std::atomic<bool> stop{false};
    std::atomic<long> bytesSent{0};
};

void serveModule(ModuleLine& line) {
    Clock clock = makeRealClock();
    std::uint8_t input[256];
    while (!line.stop.load()) {
        std::int64_t now = clockMicros(clock);
        std::uint8_t byte = 0;
        while (simHostRead(line.module, now, byte)) {
            if (write(line.master, &byte, 1) == 1) line.bytesSent.fetch_add(1);
        }
        std::int64_t wait = line.module.outgoingDue.empty() ? IdleWaitMicros : line.module.outgoingDue.front() - now;
        if (wait < 0) wait = 0;
        if (wait > IdleWaitMicros) wait = IdleWaitMicros;
        timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        pollfd p{line.master, POLLIN, 0};
        if (ppoll(&p, 1, &timeout, nullptr) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(line.master, input, sizeof input);
            if (n > 0) simHostWrite(line.module, input, static_cast<std::size_t>(n), clockMicros(clock));
        }
    }
}

// A console that shows nothing and has no keys.
void presentNothing(void*, const Console&) {}
int noKey(void*, KeyEvent&, int timeoutMs) {
    if (timeoutMs > 0) usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return 0;
}
bool noKeyWaiting(void*) { return false; }
int noInputFd(void*) { return -1; }

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t seed = 1;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));

    ModuleLine line;
    line.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (line.master < 0 || grantpt(line.master) != 0 || unlockpt(line.master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", std::strerror(errno));
        return 2;
    }
    SimOptions options;
    options.kind = 3;
    options.seed = seed;
    options.paced = true;
    simInit(line.module, options);

    auto ps = std::make_unique<ProgramState>();
    ps->clock = makeRealClock();
    ps->console.clock = &ps->clock;
    ps->console.backend.present = presentNothing;
    ps->console.backend.readEvent = noKey;
    ps->console.backend.eventWaiting = noKeyWaiting;
    ps->console.backend.inputFd = noInputFd;
    initConsole(ps->console);
    ps->options.com1Path = ptsname(line.master);
    if (!openPort(*ps, "COM1")) {
        std::fprintf(stderr, "cannot open %s: %s\n", ps->options.com1Path.c_str(),
                     describeOpenFailure(ps->port.device).c_str());
        return 2;
    }
    std::thread module(serveModule, std::ref(line));

    establishConnection(*ps);
    long sentBefore = line.bytesSent.load();
    std::int64_t start = clockMicros(ps->clock);
    double cpuStart = threadCpuSeconds();
    downloadSequence(*ps);
    double cpu = threadCpuSeconds() - cpuStart;
    std::int64_t elapsed = clockMicros(ps->clock) - start;
    long moduleBytes = line.bytesSent.load() - sentBefore;
    breakConnection(*ps);

    line.stop.store(true);
    module.join();
    closePort(*ps);
    close(line.master);

    bool intact = ps->dataValid && !ps->abortRequested && ps->moduleKind == 3 &&
                  std::memcmp(ps->HistoryBlock, line.module.memory.history, sizeof line.module.memory.history) == 0;
    double wall = static_cast<double>(elapsed) / 1e6;
    double transfer = wall - ResultPausesMs / 1000.0;
    double wire = static_cast<double>(moduleBytes) / SimBytesPerSecond;
    double overhead = 100.0 * (transfer - wire) / wire;
    double cpuPercent = 100.0 * cpu / wall;
    std::printf("download of a kind 3 module over %s, seed %u: %s\n", ps->options.com1Path.c_str(), seed,
                intact ? "data intact" : "DATA NOT INTACT");
    std::printf("module bytes %ld, wire time %.3f s, transfer time %.3f s (sequence %.3f s less %d ms of result pauses)\n",
                moduleBytes, wire, transfer, wall, ResultPausesMs);
    std::printf("overhead %.3f %% (limit %.1f %%)\n", overhead, OverheadLimitPercent);
    std::printf("processor time of the program's thread %.3f s = %.3f %% of one core (goal %.1f %%)\n", cpu, cpuPercent,
                CpuGoalPercent);
    bool ok = intact && overhead <= OverheadLimitPercent && cpuPercent <= CpuGoalPercent;
    return ok ? 0 : 1;
}
