// The serial device layer over a real pseudo-terminal (the termios path the program uses
// with a port, a USB adapter or vcm-sim) and over the simulated module in process.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "frame/serial_device.h"
#include "platform/tty_restore.h"

namespace {

// Two holders of one descriptor would restore its settings and close it twice.
static_assert(!std::is_copy_constructible_v<SerialDevice> && !std::is_copy_assignable_v<SerialDevice>);

// A pseudo-terminal whose slave starts in the usual cooked mode, as a fresh port would.
struct Pty {
    int master = -1;
    std::string slave;

    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    int readMaster(std::uint8_t* buf, std::size_t n) const {
        for (int i = 0; i < 200; ++i) {
            ssize_t got = read(master, buf, n);
            if (got > 0) return static_cast<int>(got);
            usleep(1000);
        }
        return 0;
    }
};

termios settingsOf(const std::string& path) {
    termios t{};
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        tcgetattr(fd, &t);
        close(fd);
    }
    return t;
}

bool cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

int readByteWithin(SerialDevice& d, std::uint8_t& b, int millis) {
    for (int i = 0; i < millis; ++i) {
        int r = deviceReadByte(d, b);
        if (r != 0) return r;
        usleep(1000);
    }
    return 0;
}

}  // namespace

TEST(TermiosDevice, RawExclusiveExchangeAndRestoreAtClose) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    ASSERT_TRUE(cooked(settingsOf(pty.slave)));

    SerialDevice dev;
    ASSERT_TRUE(openTermiosDevice(dev, pty.slave)) << describeOpenFailure(dev);
    EXPECT_EQ(dev.kind, DeviceKind::Termios);
    termios t{};
    ASSERT_EQ(tcgetattr(dev.fd, &t), 0);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);  // with O_NONBLOCK: an empty device answers EAGAIN, never waits
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B1200));

    // A second program (here a second open) cannot interleave bytes.
    SerialDevice second;
    EXPECT_FALSE(openTermiosDevice(second, pty.slave));
    EXPECT_EQ(second.lastError, DeviceError::Busy);
    EXPECT_NE(describeOpenFailure(second).find("ModemManager"), std::string::npos);

    // Nothing there: the read returns at once with nothing.
    std::uint8_t b = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(deviceReadByte(dev, b), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    const std::uint8_t out[] = {27, 10, 13, 3};  // raw: no CR/LF translation, no signals
    ASSERT_TRUE(deviceWrite(dev, out, sizeof out));
    std::uint8_t got[8] = {};
    int n = pty.readMaster(got, sizeof got);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 4), std::vector<std::uint8_t>(out, out + 4));

    const std::uint8_t in[] = {6, 13};
    ASSERT_EQ(write(pty.master, in, 2), 2);
    ASSERT_EQ(readByteWithin(dev, b, 200), 1);
    EXPECT_EQ(b, 6);
    ASSERT_EQ(readByteWithin(dev, b, 200), 1);
    EXPECT_EQ(b, 13);
    EXPECT_EQ(deviceReadByte(dev, b), 0);

    closeDevice(dev);
    EXPECT_EQ(dev.kind, DeviceKind::Closed);
    EXPECT_TRUE(cooked(settingsOf(pty.slave)));
    // Released: the next program can have it.
    ASSERT_TRUE(openTermiosDevice(second, pty.slave));
    closeDevice(second);
}

TEST(TermiosDevice, GoneWhenTheFarSideCloses) {
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(openTermiosDevice(dev, pty.slave)) << describeOpenFailure(dev);
    close(pty.master);
    pty.master = -1;
    std::uint8_t b;
    EXPECT_EQ(deviceReadByte(dev, b), -1);
    EXPECT_TRUE(dev.gone);
    EXPECT_EQ(dev.lastError, DeviceError::Gone);
    const std::uint8_t poll[] = {5};
    EXPECT_FALSE(deviceWrite(dev, poll, 1));
    closeDevice(dev);
}

TEST(TermiosDevice, WriteCompletesThroughAFullBufferAndGivesUpOnADeadOne) {
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(openTermiosDevice(dev, pty.slave)) << describeOpenFailure(dev);
    std::vector<std::uint8_t> big(256 * 1024, 'A');

    std::atomic<std::size_t> drained{0};
    std::thread reader([&] {
        usleep(100000);  // let the writer run into a full buffer first
        std::uint8_t buf[4096];
        while (drained < big.size()) {
            ssize_t n = read(pty.master, buf, sizeof buf);
            if (n > 0) drained += static_cast<std::size_t>(n);
            else usleep(1000);
        }
    });
    EXPECT_TRUE(deviceWrite(dev, big.data(), big.size()));
    reader.join();
    EXPECT_EQ(drained.load(), big.size());

    // Nobody reads any more: the write fails after its bound instead of hanging.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(deviceWrite(dev, big.data(), big.size()));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(10));
    closeDevice(dev);
}

TEST(TermiosDevice, OpenFailuresSayWhatToDo) {
    SerialDevice missing;
    EXPECT_FALSE(openTermiosDevice(missing, "/dev/no-such-port-vantolix"));
    EXPECT_EQ(missing.lastError, DeviceError::NotFound);
    EXPECT_NE(describeOpenFailure(missing).find("--list-ports"), std::string::npos);
    EXPECT_NE(describeOpenFailure(missing).find("/dev/no-such-port-vantolix"), std::string::npos);

    SerialDevice notTty;
    EXPECT_FALSE(openTermiosDevice(notTty, "/dev/null"));
    EXPECT_EQ(notTty.lastError, DeviceError::NotATerminal);
    EXPECT_NE(describeOpenFailure(notTty).find("not a terminal"), std::string::npos);
    EXPECT_EQ(notTty.fd, -1);

    // Running as root no open is refused, so the message is checked on its own:
    // /dev/null belongs to the group root, which is never the group to join.
    SerialDevice denied;
    denied.path = "/dev/null";
    denied.lastError = DeviceError::PermissionDenied;
    std::string text = describeOpenFailure(denied);
    EXPECT_NE(text.find("No permission to open /dev/null"), std::string::npos) << text;
    EXPECT_EQ(text.find("usermod"), std::string::npos) << text;
    EXPECT_EQ(text.find("'root'"), std::string::npos) << text;
}

// The advice for a refused open follows the device's real mode and group: a device
// stands in as a plain file whose mode and group the test sets (as root it may).
TEST(TermiosDevice, PermissionAdviceNamesOnlyAGroupThatMayUseTheDevice) {
    char folder[] = "/tmp/vantolix-access.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string device = std::string(folder) + "/ttyUSB0";
    ASSERT_EQ(close(open(device.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    const unsigned serialGid = 20;  // dialout on Debian; its name is looked up, not assumed
    const group* g = getgrgid(serialGid);
    const std::string serialGroup = g ? g->gr_name : std::to_string(serialGid);
    struct Case {
        mode_t mode;
        unsigned gid;
        bool namesGroup;      // the advice is to join the device's group
        const char* because;  // what the advice says instead (or besides)
    };
    const Case cases[] = {
        {0660, serialGid, true, "log out and log in again"},
        {0666, serialGid, true, "log out and log in again"},
        {0660, 0, false, "only its owner and the group root may use it"},
        {0666, 0, false, "only its owner and the group root may use it"},
        {0600, serialGid, false, "its mode 0600 lets no group read and write it"},
        {0640, serialGid, false, "its mode 0640 lets no group read and write it"},
        {0620, serialGid, false, "its mode 0620 lets no group read and write it"},
        {0600, 0, false, "its mode 0600 lets no group read and write it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " gid " + std::to_string(c.gid));
        ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), c.gid), 0);
        ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
        DeviceAccess access = deviceAccessOf(device);
        ASSERT_TRUE(access.known);
        std::string text = permissionAdvice(device, access);
        EXPECT_EQ(text.rfind("No permission to open " + device, 0), 0u) << text;
        EXPECT_NE(text.find(c.because), std::string::npos) << text;
        EXPECT_EQ(text.find("'" + serialGroup + "'") != std::string::npos, c.namesGroup) << text;
        EXPECT_EQ(text.find("usermod") != std::string::npos, c.namesGroup) << text;
        EXPECT_EQ(text.find("'root'"), std::string::npos) << text;
    }
    // A device that cannot even be looked at gives no group at all.
    std::string unknown = permissionAdvice(device, deviceAccessOf(std::string(folder) + "/gone"));
    EXPECT_EQ(unknown.find("usermod"), std::string::npos) << unknown;
    unlink(device.c_str());
    rmdir(folder);
}

TEST(TtyRestore, RegisteredWhileOpenForgottenAfterClose) {
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(openTermiosDevice(dev, pty.slave)) << describeOpenFailure(dev);
    termios t{};
    restoreAllTtys();
    ASSERT_EQ(tcgetattr(dev.fd, &t), 0);
    EXPECT_TRUE(cooked(t));
    int oldFd = dev.fd;
    closeDevice(dev);

    // The same descriptor number, now another terminal: a later restore leaves it alone.
    int other = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    int fd = other == oldFd ? other : dup2(other, oldFd);
    if (fd != other) close(other);
    ASSERT_EQ(fd, oldFd);
    termios raw = t;
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    restoreAllTtys();
    tcgetattr(fd, &t);
    EXPECT_FALSE(cooked(t));
    close(fd);
}

// SIGTERM or SIGHUP while the device is raw: the handler puts the settings back, gives
// up the exclusive use (so the next run can open the port), writes the reset sequence,
// and the process still ends by the signal.
TEST(TtyRestore, TerminationSignalRestoresAndStillKills) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Pty pty;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SerialDevice dev;
            if (!openTermiosDevice(dev, pty.slave)) _exit(3);
            setTerminalResetSequence(pipeFds[1], "\x1b[0m\x1b[?25h");
            installTtyRestoreHandlers();
            raise(sig);
            _exit(4);
        }
        close(pipeFds[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(cooked(settingsOf(pty.slave)));
        int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(slave, 0);
        int exclusive = -1;
        ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0);
        close(slave);
        char buf[32] = {};
        ssize_t n = read(pipeFds[0], buf, sizeof buf - 1);
        close(pipeFds[0]);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "\x1b[0m\x1b[?25h");
    }
}

TEST(SimulatedDevice, BytesFollowTheClock) {
    SimModule sim;
    SimOptions o;
    o.kind = 3;
    simInit(sim, o);
    Clock clock = makeVirtualClock();
    clock.virtualMicros = 1000000;
    SerialDevice dev;
    openSimulatedDevice(dev, sim, clock);
    EXPECT_EQ(dev.kind, DeviceKind::Simulated);

    const std::uint8_t enq = 5;
    ASSERT_TRUE(deviceWrite(dev, &enq, 1));
    EXPECT_EQ(sim.received, std::vector<std::uint8_t>{5});
    std::uint8_t b = 0;
    EXPECT_EQ(deviceReadByte(dev, b), 0);
    sleepMillis(clock, 9);
    ASSERT_EQ(deviceReadByte(dev, b), 1);
    EXPECT_EQ(b, 6);
    closeDevice(dev);
    EXPECT_EQ(dev.kind, DeviceKind::Closed);
    EXPECT_EQ(deviceReadByte(dev, b), -1);
}
