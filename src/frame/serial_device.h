// The serial device under the port operations: a termios device (a real port, a USB
// adapter, or the pseudo-terminal of vcm-sim) or a simulated module in process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <termios.h>

#include "platform/clock.h"
#include "sim/sim_module.h"

enum class DeviceKind { Closed, Termios, Simulated };

// Why an open failed, for a message that says what to do.
enum class DeviceError { None, NotFound, PermissionDenied, Busy, NotATerminal, SetupFailed, Gone, Io };

struct SerialDevice {
    DeviceKind kind = DeviceKind::Closed;
    std::string path;
    int fd = -1;
    termios savedSettings{};
    bool settingsSaved = false;
    SimModule* sim = nullptr;        // Simulated: the module on this port (not owned)
    Clock* clock = nullptr;          // Simulated: the clock its byte timing follows
    DeviceError lastError = DeviceError::None;
    int lastErrno = 0;
    bool gone = false;               // the device failed mid-use (EIO, unplugged)
};

// termios: O_RDWR|O_NOCTTY|O_NONBLOCK, isatty, TIOCEXCL and flock, settings saved, raw
// 1200 8N1, CLOCAL|CREAD, no flow control. False with lastError/lastErrno set.
bool openTermiosDevice(SerialDevice& device, const std::string& path);
// The simulated module `sim` on this port, timed by `clock`.
void openSimulatedDevice(SerialDevice& device, SimModule& sim, Clock& clock);
// Restores the saved settings and closes.
void closeDevice(SerialDevice& device);

// Reads at most one byte, never waits: 1 with `byte`, 0 when none is there, -1 on failure
// (lastErrno set; `gone` set when the device has disappeared).
int deviceReadByte(SerialDevice& device, std::uint8_t& byte);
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

// The serial devices present: /dev/serial/by-id names first, then /dev/ttyS*, ttyUSB*,
// ttyACM* that answer as terminals.
std::vector<std::string> listSerialDevices();
