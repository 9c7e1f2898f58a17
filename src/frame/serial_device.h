// The serial device under the port operations: a termios device (a real port, a USB
// adapter, or the pseudo-terminal of vcm-sim) or a simulated module in process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <termios.h>

#include "frame/trace_log.h"
#include "platform/clock.h"
#include "sim/sim_module.h"

enum class DeviceKind { Closed, Termios, Simulated };

// termios: the bytes one read() may take from the device at once.
constexpr int DeviceReadAheadBytes = 256;

// Why an open failed, for a message that says what to do.
enum class DeviceError { None, NotFound, PermissionDenied, Busy, NotATerminal, SetupFailed, Gone, Io };

// What a serial device holds; SerialDevice below owns it.
struct DeviceHolding {
    DeviceKind kind = DeviceKind::Closed;
    std::string path;
    int fd = -1;
    termios savedSettings{};
    bool settingsSaved = false;
    SimModule* sim = nullptr;  // Simulated: the module on this port (not owned)
    // Simulated: the clock its byte timing follows. termios (optional): the clock that
    // times how long a look that found the device empty stays good.
    Clock* clock = nullptr;
    // termios: what the last read() took beyond the bytes handed out so far.
    std::uint8_t readAhead[DeviceReadAheadBytes] = {};
    int readAheadNext = 0, readAheadEnd = 0;
    // termios with a clock: the device was found empty (nothing left in a read, or a
    // wait that watched it) and is not read again before this time; -1: read at once.
    std::int64_t emptyUntilMicros = -1;
    std::int64_t lastDataMicros = -1;  // termios with a clock: when a read last brought bytes
    DeviceError lastError = DeviceError::None;
    int lastErrno = 0;
    bool gone = false;          // the device failed mid-use (EIO, unplugged)
    TraceLog* trace = nullptr;  // every byte and state change is traced here (not owned)
};

struct SerialDevice : DeviceHolding {
    // One device, one holder: a copy would restore the saved settings and close the
    // descriptor a second time.
    SerialDevice() = default;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;
};

// termios: O_RDWR|O_NOCTTY|O_NONBLOCK, isatty, TIOCEXCL and flock, settings saved, raw
// 1200 8N1, CLOCAL|CREAD, no flow control. False with lastError/lastErrno set. The open
// functions keep the device's trace.
bool openTermiosDevice(SerialDevice& device, const std::string& path);
// The simulated module `sim` on this port, timed by `clock`.
void openSimulatedDevice(SerialDevice& device, SimModule& sim, Clock& clock);
// Restores the saved settings and closes.
void closeDevice(SerialDevice& device);

// Reads at most one byte, never waits: 1 with `byte`, 0 when none is there, -1 on failure
// (lastErrno set; `gone` set when the device has disappeared). A termios device is read
// with one read() for all that is waiting, handed out byte by byte; with a clock, a device
// just found empty is not asked again within one millisecond unless a wait saw it readable.
int deviceReadByte(SerialDevice& device, std::uint8_t& byte);
// After a wait that watched the device's descriptor: `readable` when it woke the wait
// (the next read asks the device at once), else it stayed empty throughout.
void deviceWaitEnded(SerialDevice& device, bool readable);
// termios with a clock: bytes are streaming in (a read brought some a moment ago).
bool deviceStreaming(const SerialDevice& device);
// Writes every byte (partial writes, EINTR and EAGAIN retried). False on failure.
bool deviceWrite(SerialDevice& device, const std::uint8_t* bytes, std::size_t count);

// One message explaining an open failure and what to do about it.
std::string describeOpenFailure(const SerialDevice& device);

// Who may use a device: its permission bits and group (known is false when it cannot
// be looked at).
struct DeviceAccess {
    bool known = false;
    unsigned mode = 0;
    unsigned gid = 0;
    std::string groupName;
};
DeviceAccess deviceAccessOf(const std::string& path);
// The advice for an open refused for lack of permission: the group to join when a group
// other than root may read and write the device, otherwise why joining one would not help.
std::string permissionAdvice(const std::string& path, const DeviceAccess& access);

// A few words on an open failure, for the status line ("no such device", ...).
std::string openFailureBriefly(const SerialDevice& device);

// The folders the serial devices are looked for in. The defaults are the system's; a
// test points the program at folders of its own (VANTOLIX_DEV_DIRS).
struct DeviceFolders {
    std::string byId = "/dev/serial/by-id";
    std::string devices = "/dev";
};
// "BYID:DEVICES" as VANTOLIX_DEV_DIRS gives it; the defaults for null, empty or a text
// without the colon.
DeviceFolders deviceFoldersFrom(const char* text);

// The serial devices present: the by-id names whose device exists first, then ttyS*,
// ttyUSB*, ttyACM* that answer as terminals.
std::vector<std::string> listSerialDevices(const DeviceFolders& folders);
// The device a path leads to (links followed), for telling two names of one device
// apart; the path itself when it cannot be resolved.
std::string deviceBehind(const std::string& path);
// True when something exists at the path (a link is followed).
bool devicePathExists(const std::string& path);
