// The two device backends under the port operations: a termios serial device (real port,
// USB adapter or the pseudo-terminal of vcm-sim), held exclusively and set to raw
// 1200 baud 8N1, and the simulated module in process on the program's clock.
#include "frame/serial_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tty_restore.h"
#include "sim/trace_format.h"

namespace {

// A live device at 1200 baud takes a byte every 8.3 ms; one that accepts nothing for
// this long has stopped draining and will not start again.
constexpr int WriteStallLimitMillis = 3000;
// How long a look that found the device empty stays good: about a tenth of a byte time,
// so the loops that ask several times between two waits cost no system call each.
constexpr std::int64_t EmptyLookMicros = 1000;
// Bytes that came within about three byte times at 1200 baud belong to one stream.
constexpr std::int64_t StreamGapMicros = 25000;

void traceDevice(const SerialDevice& d, const char* word, const std::string& details) {
    if (d.trace != nullptr) traceEvent(*d.trace, word, details);
}

std::string errnoText(int err) { return "errno " + std::to_string(err) + " (" + std::strerror(err) + ")"; }

// A fresh record for the next open, with the trace it had.
void resetDevice(SerialDevice& d) {
    TraceLog* trace = d.trace;
    static_cast<DeviceHolding&>(d) = DeviceHolding{};
    d.trace = trace;
}

void setIoError(SerialDevice& d, int err) {
    d.lastError = DeviceError::Io;
    d.lastErrno = err;
    traceDevice(d, TraceIoError, traceWord(d.path) + " " + errnoText(err));
}

DeviceError errorForOpen(int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return DeviceError::NotFound;
    case EACCES:
    case EPERM: return DeviceError::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK: return DeviceError::Busy;
    default: return DeviceError::Io;
    }
}

bool failOpen(SerialDevice& d, DeviceError error, int err) {
    if (d.fd >= 0) close(d.fd);
    d.fd = -1;
    d.kind = DeviceKind::Closed;
    d.lastError = error;
    d.lastErrno = err;
    traceDevice(d, TraceOpenFailed, traceWord(d.path) + " " + errnoText(err));
    return false;
}

void markGone(SerialDevice& d, int err) {
    if (!d.gone) traceDevice(d, TraceGone, traceWord(d.path) + " " + errnoText(err));
    d.gone = true;
    d.lastError = DeviceError::Gone;
    d.lastErrno = err;
}

bool goneErrno(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE; }

termios rawSettings(const termios& previous) {
    termios t = previous;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // On the non-blocking descriptor VMIN 1 never waits; it makes an empty device answer
    // EAGAIN, so a read of 0 bytes means only that the far side has hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    return t;
}

void noteEmpty(SerialDevice& d) {
    if (d.clock != nullptr) d.emptyUntilMicros = clockMicros(*d.clock) + EmptyLookMicros;
}

bool emptyLookStillGood(const SerialDevice& d) {
    return d.clock != nullptr && d.emptyUntilMicros >= 0 && clockMicros(*d.clock) < d.emptyUntilMicros;
}

// One read() takes everything that is waiting (up to the read-ahead's size).
int fillReadAhead(SerialDevice& d) {
    ssize_t n = read(d.fd, d.readAhead, sizeof d.readAhead);
    if (n > 0) {
        // The whole read goes on disk at once, before the program acts on any of it.
        if (d.trace != nullptr) traceReceived(*d.trace, d.readAhead, static_cast<std::size_t>(n));
        d.readAheadNext = 0;
        d.readAheadEnd = static_cast<int>(n);
        if (d.clock != nullptr) d.lastDataMicros = clockMicros(*d.clock);
        // A short read took all there was.
        if (n < static_cast<ssize_t>(sizeof d.readAhead)) noteEmpty(d);
        return 1;
    }
    if (n == 0) {
        markGone(d, EIO);  // hung up: nothing will come any more
        return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        noteEmpty(d);
        return 0;
    }
    if (goneErrno(errno)) markGone(d, errno);
    else setIoError(d, errno);
    return -1;
}

int readTermios(SerialDevice& d, std::uint8_t& byte) {
    if (d.readAheadNext == d.readAheadEnd) {
        if (emptyLookStillGood(d)) return 0;
        int got = fillReadAhead(d);
        if (got != 1) return got;
    }
    byte = d.readAhead[d.readAheadNext++];
    return 1;
}

bool writeTermios(SerialDevice& d, const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    int stalledMillis = 0;
    while (done < count) {
        ssize_t n = write(d.fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            stalledMillis = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (goneErrno(errno)) markGone(d, errno);
            else setIoError(d, errno);
            return false;
        }
        if (stalledMillis >= WriteStallLimitMillis) {
            setIoError(d, ETIMEDOUT);
            return false;
        }
        pollfd p{d.fd, POLLOUT, 0};
        constexpr int StepMillis = 50;
        int ready = poll(&p, 1, StepMillis);
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLOUT)) {
            markGone(d, EIO);
            return false;
        }
        if (ready == 0) stalledMillis += StepMillis;
    }
    return true;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::vector<std::string> namesIn(const char* folder, bool (*wanted)(const std::string&)) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder);
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && wanted(name)) names.push_back(name);
    }
    closedir(dir);
    // ttyS2 before ttyS10: by length, then by name.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

bool serialName(const std::string& n) {
    return startsWith(n, "ttyS") || startsWith(n, "ttyUSB") || startsWith(n, "ttyACM");
}

// Present when it opens and answers as a terminal, or when it exists but is held by
// someone else or closed to us (the user should still learn it is there). Built-in
// ttyS ports without a UART behind them report the type PORT_UNKNOWN.
bool devicePresent(const std::string& path, bool builtIn) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EBUSY || errno == EPERM;
    termios t{};
    bool present = tcgetattr(fd, &t) == 0;
    if (present && builtIn) {
        serial_struct info{};
        if (ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN) present = false;
    }
    close(fd);
    return present;
}


}  // namespace

bool openTermiosDevice(SerialDevice& device, const std::string& path) {
    if (device.kind != DeviceKind::Closed) closeDevice(device);
    resetDevice(device);
    device.path = path;
    device.fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device.fd < 0) return failOpen(device, errorForOpen(errno), errno);
    if (!isatty(device.fd)) return failOpen(device, DeviceError::NotATerminal, ENOTTY);
    if (ioctl(device.fd, TIOCEXCL) != 0) return failOpen(device, DeviceError::SetupFailed, errno);
    if (flock(device.fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ioctl(device.fd, TIOCNXCL);
        return failOpen(device, err == EWOULDBLOCK ? DeviceError::Busy : DeviceError::SetupFailed, err);
    }
    if (tcgetattr(device.fd, &device.savedSettings) != 0) {
        int err = errno;
        ioctl(device.fd, TIOCNXCL);
        return failOpen(device, DeviceError::SetupFailed, err);
    }
    termios raw = rawSettings(device.savedSettings);
    if (tcsetattr(device.fd, TCSANOW, &raw) != 0) {
        int err = errno;
        ioctl(device.fd, TIOCNXCL);
        return failOpen(device, DeviceError::SetupFailed, err);
    }
    device.settingsSaved = true;
    registerTtyRestore(device.fd, device.savedSettings, true);
    device.kind = DeviceKind::Termios;
    traceDevice(device, TraceOpen, traceWord(path) + " 1200 8N1 raw");
    return true;
}

void openSimulatedDevice(SerialDevice& device, SimModule& sim, Clock& clock) {
    if (device.kind != DeviceKind::Closed) closeDevice(device);
    resetDevice(device);
    device.kind = DeviceKind::Simulated;
    device.path = "simulated module";
    device.sim = &sim;
    device.clock = &clock;
    traceDevice(device, TraceOpen, traceWord(device.path) + " 1200 8N1");
}

void closeDevice(SerialDevice& device) {
    if (device.kind != DeviceKind::Closed) traceDevice(device, TraceClose, traceWord(device.path));
    if (device.kind == DeviceKind::Termios && device.fd >= 0) {
        // TCSANOW, not TCSADRAIN: a device that no longer drains must not hold the exit.
        if (device.settingsSaved) tcsetattr(device.fd, TCSANOW, &device.savedSettings);
        unregisterTtyRestore(device.fd);
        ioctl(device.fd, TIOCNXCL);
        close(device.fd);
    }
    device.fd = -1;
    device.settingsSaved = false;
    device.readAheadNext = device.readAheadEnd = 0;
    device.emptyUntilMicros = -1;
    device.lastDataMicros = -1;
    device.kind = DeviceKind::Closed;
    device.sim = nullptr;
    device.clock = nullptr;
}

namespace {

int readDevice(SerialDevice& device, std::uint8_t& byte) {
    switch (device.kind) {
    case DeviceKind::Simulated: return simHostRead(*device.sim, clockMicros(*device.clock), byte) ? 1 : 0;
    case DeviceKind::Termios: return readTermios(device, byte);
    case DeviceKind::Closed: break;
    }
    device.lastErrno = EBADF;
    return -1;
}

}  // namespace

int deviceReadByte(SerialDevice& device, std::uint8_t& byte) {
    int got = readDevice(device, byte);
    if (device.trace != nullptr) {
        // What a read takes goes on disk at once (a termios read as a whole); the first
        // look that finds nothing ends the burst's line.
        if (got == 1 && device.kind == DeviceKind::Simulated) traceReceived(*device.trace, &byte, 1);
        else if (got != 1) traceQuietLine(*device.trace);
    }
    return got;
}

void deviceWaitEnded(SerialDevice& device, bool readable) {
    if (device.kind != DeviceKind::Termios) return;
    if (readable) device.emptyUntilMicros = -1;
    else noteEmpty(device);
}

bool deviceStreaming(const SerialDevice& device) {
    return device.kind == DeviceKind::Termios && device.clock != nullptr && device.lastDataMicros >= 0 &&
           clockMicros(*device.clock) - device.lastDataMicros < StreamGapMicros;
}

bool deviceWrite(SerialDevice& device, const std::uint8_t* bytes, std::size_t count) {
    if (device.trace != nullptr && device.kind != DeviceKind::Closed) traceSent(*device.trace, bytes, count);
    switch (device.kind) {
    case DeviceKind::Simulated: simHostWrite(*device.sim, bytes, count, clockMicros(*device.clock)); return true;
    case DeviceKind::Termios: return writeTermios(device, bytes, count);
    case DeviceKind::Closed: break;
    }
    device.lastErrno = EBADF;
    return false;
}

std::string describeOpenFailure(const SerialDevice& device) {
    const std::string& p = device.path;
    switch (device.lastError) {
    case DeviceError::None: return "";
    case DeviceError::NotFound:
        return "There is no serial device " + p + ". Run 'vantolix --list-ports' to see the serial devices present.";
    case DeviceError::PermissionDenied: return permissionAdvice(p, deviceAccessOf(p));
    case DeviceError::Busy:
        return "Another program holds " + p + " (for instance ModemManager). Close it and try again.";
    case DeviceError::NotATerminal: return p + " is not a serial device (it is not a terminal).";
    case DeviceError::SetupFailed:
        return "Cannot set " + p + " to 1200 baud 8N1: " + std::strerror(device.lastErrno) + ".";
    case DeviceError::Gone: return "The serial device " + p + " has gone away (unplugged?).";
    case DeviceError::Io: break;
    }
    return "Cannot open " + p + ": " + std::strerror(device.lastErrno) + ".";
}

DeviceAccess deviceAccessOf(const std::string& path) {
    DeviceAccess access;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return access;
    access.known = true;
    access.mode = st.st_mode & 07777;
    access.gid = st.st_gid;
    if (group* g = getgrgid(st.st_gid)) access.groupName = g->gr_name;
    else access.groupName = std::to_string(st.st_gid);
    return access;
}

// Joining a group helps only when that group may read and write the device, and root's
// group is no group to join.
std::string permissionAdvice(const std::string& path, const DeviceAccess& access) {
    const std::string refused = "No permission to open " + path;
    if (!access.known) return refused + ". Ask the administrator for access to it.";
    constexpr unsigned GroupReadWrite = S_IRGRP | S_IWGRP;
    if ((access.mode & GroupReadWrite) != GroupReadWrite) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", access.mode & 07777u);
        return refused + ": its mode " + mode +
               " lets no group read and write it, so joining a group does not help. Ask the administrator to "
               "give it to a group such as dialout with mode 0660 (a udev rule), then join that group.";
    }
    if (access.gid == 0)
        return refused +
               ": only its owner and the group root may use it. Ask the administrator to give it to a "
               "group such as dialout (a udev rule), then join that group.";
    const std::string& g = access.groupName;
    return refused + ". Join the group '" + g + "' (sudo usermod -aG " + g + " $USER), then log out and log in again.";
}

std::string openFailureBriefly(const SerialDevice& device) {
    switch (device.lastError) {
    case DeviceError::None: return "";
    case DeviceError::NotFound: return "no such device";
    case DeviceError::PermissionDenied: return "no permission";
    case DeviceError::Busy: return "held by another program";
    case DeviceError::NotATerminal: return "not a serial device";
    case DeviceError::SetupFailed: return "cannot be set to 1200 baud";
    case DeviceError::Gone: return "gone away";
    case DeviceError::Io: break;
    }
    return std::strerror(device.lastErrno);
}

DeviceFolders deviceFoldersFrom(const char* text) {
    DeviceFolders folders;
    if (text == nullptr) return folders;
    std::string given = text;
    auto colon = given.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == given.size()) return folders;
    folders.byId = given.substr(0, colon);
    folders.devices = given.substr(colon + 1);
    return folders;
}

bool devicePathExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listSerialDevices(const DeviceFolders& folders) {
    std::vector<std::string> found;
    // A by-id link outlives its adapter for a moment, or for good after a crash.
    for (const std::string& n : namesIn(folders.byId.c_str(), [](const std::string&) { return true; })) {
        std::string path = folders.byId + "/" + n;
        if (devicePathExists(path)) found.push_back(path);
    }
    for (const std::string& n : namesIn(folders.devices.c_str(), serialName)) {
        std::string path = folders.devices + "/" + n;
        if (devicePresent(path, startsWith(n, "ttyS"))) found.push_back(path);
    }
    return found;
}

std::string deviceBehind(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}
