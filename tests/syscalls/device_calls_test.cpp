// The system calls a transfer costs on a real pseudo-terminal. This binary counts every
// read, poll and ppoll that touches the device (the functions below stand in for the C
// library's and forward to the kernel), so the count is what the kernel sees.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "frame/serial_port.h"
#include "link/transfer.h"
#include "frame/wire_bytes.h"
#include "tests/support/test_support.h"

namespace {

std::atomic<int> watchedFd{-1};
std::atomic<long> deviceReads{0};
std::atomic<long> deviceWaits{0};

bool watches(const pollfd* fds, nfds_t count) {
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].fd == watchedFd.load()) return true;
    return false;
}

long forwardPpoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
    timespec copy{};
    if (timeout) copy = *timeout;  // the kernel writes the time left into it
    return syscall(SYS_ppoll, fds, count, timeout ? &copy : nullptr, mask, mask ? _NSIG / 8 : 0);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (fd == watchedFd.load()) ++deviceReads;
    return syscall(SYS_read, fd, buffer, count);
}

// The C library's headers call the array write-only; the kernel (and this count) read it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
    if (watches(fds, count)) ++deviceWaits;
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    return static_cast<int>(forwardPpoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, nullptr));
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
    if (watches(fds, count)) ++deviceWaits;
    return static_cast<int>(forwardPpoll(fds, count, timeout, mask));
}
#pragma GCC diagnostic pop

namespace {

constexpr auto ByteTime = std::chrono::microseconds(1000000 / 120);  // 1200 baud, 8N1
constexpr int ReplyDigits = 96;

TEST(DeviceCalls, AReplyAtTheLineSpeedCostsAtMostTwoCallsPerByte) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.clock = makeRealClock();
    rig->terminal.exhaustedSinceMicros = clockMicros(ps.clock);
    ps.options.simulate = false;
    ps.options.com1Path = ptsname(master);
    ASSERT_TRUE(openPort(ps, "COM1"));
    ps.link.moduleKind = 2;

    std::string reply;
    for (int i = 0; i < ReplyDigits; ++i) reply.push_back("0123456789ABCDEF"[(i * 7) % 16]);
    watchedFd = ps.port.device.fd;
    std::thread module([&] {
        for (char ch : reply) {
            std::this_thread::sleep_for(ByteTime);
            ASSERT_EQ(write(master, &ch, 1), 1);
        }
        std::uint8_t end = WireSub;
        ASSERT_EQ(write(master, &end, 1), 1);
    });
    receiveBlock(ps, true);
    module.join();
    long reads = deviceReads.load();
    long waits = deviceWaits.load();
    watchedFd = -1;

    EXPECT_TRUE(ps.link.replyComplete);
    EXPECT_FALSE(ps.abortRequested);
    ASSERT_EQ(ps.link.receiveLength, ReplyDigits);
    EXPECT_EQ(std::string(ps.link.ReceiveBuffer, ps.link.ReceiveBuffer + ps.link.receiveLength), reply);
    const long bytes = ReplyDigits + 1;
    EXPECT_LE(reads + waits, 2 * bytes) << reads << " reads and " << waits << " waits for " << bytes << " bytes";
    EXPECT_GE(reads, 1);
    RecordProperty("device_calls", std::to_string(reads + waits));
    closePort(ps.port);
    close(master);
}

}  // namespace
