// The port operations over the serial device: open and close, the one-byte look-ahead
// read that never waits, complete writes, the COM port prompt, and the idle turn of the
// polling loops. A device that cannot be opened, or that fails while in use, is reported
// once and then treated as silent, so the link waits run out instead of showing a box
// on every turn.
#include "frame/serial_port.h"

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <ctime>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_input.h"
#include "console/message_box.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "frame/program_state.h"

namespace {

constexpr std::int64_t MicrosPerTurn = 1000;  // one idle turn of the polling loops
// The longest one wait may last: a key the terminal holds back (a lone Esc waiting for its
// sequence) is still seen within this time.
constexpr int MaxTurnsPerWait = 40;
// While a reply streams in, a wait of the longest kind leaves the device out (about five
// byte times at 1200 baud): the bytes gather in its buffer and one wake-up reads them
// all, instead of one wake-up for every byte. Keys still end the wait at once.
constexpr std::int64_t StreamGatherMicros = MaxTurnsPerWait * MicrosPerTurn;
constexpr int MaxWriteCount = 65535;
constexpr int NoKey = -1;             // readKey's result when the console cannot be read
constexpr int StatusTextLength = 78;  // the status line's text starts in column 2
// The serial devices present are offered under the COM port question from this number
// on, one key each.
constexpr int FirstDeviceNumber = 3;
constexpr int LastDeviceNumber = 9;
constexpr const char* OpenFailureCaption = "Serial port";

// The port may be read and written: it opened and has not failed since.
bool portUsable(SerialPort& port) { return port.isOpen && !port.failureReported; }

void reportDeviceFailure(SerialPort& port, Console& c, const char* caption, const char* format) {
    port.failureReported = true;
    char text[64];
    std::snprintf(text, sizeof text, format, port.device.lastErrno);
    // The system's own words follow the error number, and what to do.
    std::string message =
        std::string(text) + " (" + std::strerror(port.device.lastErrno) + ")." +
        " Check the serial cable and the adapter; the port stays silent until the next download opens it again.";
    showMessageBox(c, caption, message);
}

const std::string& pathForPort(const RunOptions& options, const char* name) {
    return std::string_view(name) == "COM2" ? options.com2Path : options.com1Path;
}

bool isExtendedLead(int key) { return key == ExtendedLeadZero || key == ExtendedLeadE0; }

// A key that stays pending on the terminal must not turn the waits into a busy loop and
// shorten the turns that time them: a turn a key cut short lasts its millisecond anyway,
// watching only the device. True when the device woke it.
bool finishTurn(Clock& clock, int deviceFd, std::int64_t startMicros) {
    std::int64_t left = startMicros + MicrosPerTurn - clockMicros(clock);
    if (left <= 0) return false;
    if (deviceFd < 0) {
        sleepMicros(clock, left);
        return false;
    }
    pollfd device{deviceFd, POLLIN, 0};
    timespec timeout{0, static_cast<long>(left) * 1000};
    return ppoll(&device, 1, &timeout, nullptr) != 0;
}

// What the wait saw goes to the device and the terminal, so neither is asked again at
// once when it stayed quiet.
void tellWaitEnded(SerialPort& port, const Console& c, bool deviceWatched, bool deviceReadable, bool inputWatched,
                   bool inputReadable) {
    if (deviceWatched) deviceWaitEnded(port.device, deviceReadable);
    const TerminalBackend& b = c.backend;
    if (inputWatched && b.inputWaitEnded) b.inputWaitEnded(b.context, inputReadable);
}

// How long the simulated module leaves the line quiet (at least one turn).
std::int64_t simulatedQuietMicros(SerialPort& port, std::int64_t now, std::int64_t limit) {
    const SimModule* sim = port.device.sim;
    if (sim == nullptr || sim->outgoingDue.empty()) return limit;
    std::int64_t quiet = sim->outgoingDue.front() - now;
    return quiet < MicrosPerTurn ? MicrosPerTurn : (quiet < limit ? quiet : limit);
}

}  // namespace

bool openPort(ProgramState& ps, const char* name) {
    SerialPort& port = ps.port;
    closeDevice(port.device);
    port.isOpen = false;
    port.lookAheadValid = false;
    port.failureReported = false;
    if (ps.options.simulate) {
        if (!ps.simulatedModule) {
            ps.simulatedModule = std::make_unique<SimModule>();
            simInit(*ps.simulatedModule, ps.options.simOptions);
        }
        openSimulatedDevice(port.device, *ps.simulatedModule, ps.clock);
        port.isOpen = true;
        return true;
    }
    if (openTermiosDevice(port.device, pathForPort(ps.options, name))) {
        port.device.clock = &ps.clock;
        port.isOpen = true;
        return true;
    }
    port.openFailureTold = false;
    return false;
}

void notePortNotOpened(ProgramState& ps) {
    SerialPort& port = ps.port;
    if (port.isOpen || port.openFailureTold || port.device.lastError == DeviceError::None) return;
    port.openFailureTold = true;
    // The device's whole path when it fits, else its name, else the end of its name
    // (where a by-id name has the adapter's serial number): the whole is told when a
    // download asks for the port.
    const std::string head = "COM" + std::to_string(ps.comPort) + " not ready: " + openFailureBriefly(port.device);
    const std::size_t room = StatusTextLength - std::min<std::size_t>(head.size() + 3, StatusTextLength);
    std::string device = port.device.path;
    if (device.size() > room) device = ".../" + device.substr(device.rfind('/') + 1);
    if (device.size() > room) device = room > 3 ? "..." + device.substr(device.size() - (room - 3)) : "";
    std::string line = head + " (" + device + ")";
    if (line.size() > StatusTextLength) line.resize(StatusTextLength);
    const char* text = line.c_str();
    WindowSave work;
    saveWindow(ps.console, work);
    showStatus(ps.console, text, StatusNotice);
    restoreWindow(ps.console, work);
}

void closePort(SerialPort& port) {
    closeDevice(port.device);
    port.isOpen = false;
    port.lookAheadValid = false;
}

bool byteWaiting(SerialPort& port, Console& c) {
    if (port.lookAheadValid) return true;
    if (!portUsable(port)) return false;
    std::uint8_t byte = 0;
    int got = deviceReadByte(port.device, byte);
    if (got < 0) {
        reportDeviceFailure(port, c, "ComRead", "ReadFile failed: error %d");
        return false;
    }
    if (got == 1) port.lookAheadByte = byte;
    port.lookAheadValid = got == 1;
    return port.lookAheadValid;
}

std::uint8_t takeByte(SerialPort& port) {
    port.lookAheadValid = false;
    return port.lookAheadByte;
}

void sendByte(SerialPort& port, Console& c, std::uint8_t byte) { sendBytes(port, c, &byte, 1); }

void sendBytes(SerialPort& port, Console& c, const std::uint8_t* bytes, int count) {
    if (count <= 0 || !portUsable(port)) return;
    if (count > MaxWriteCount) count = MaxWriteCount;
    if (!deviceWrite(port.device, bytes, static_cast<std::size_t>(count)))
        reportDeviceFailure(port, c, "ComWrite", "WriteFile failed: error %d");
}

void flushInput(SerialPort& port, Console& c) {
    while (byteWaiting(port, c)) takeByte(port);
}

namespace {

// The device behind a COM number, as the user should recognise it.
std::string deviceShownFor(const RunOptions& options, int number) {
    if (options.simulate) return "simulated module";
    return number == 2 ? options.com2Path : options.com1Path;
}

void showPortDevice(Console& c, const RunOptions& options, int number) {
    printText(c, "\r\n COM%d = ", number);
    printLiteral(c, deviceShownFor(options, number));
}

// The device of the port in use did not open (at start-up or since): why, in full.
void showPortNotOpened(ProgramState& ps) {
    if (ps.options.simulate || ps.port.isOpen || ps.port.device.lastError == DeviceError::None) return;
    printMessageLine(ps.console, " " + describeOpenFailure(ps.port.device));
}

bool reopenPort(ProgramState& ps, int number) {
    closePort(ps.port);
    ps.comPort = number;
    if (openPort(ps, number == 2 ? "COM2" : "COM1")) return true;
    showMessageBox(ps.console, OpenFailureCaption, describeOpenFailure(ps.port.device));
    return false;
}

// The serial devices present that a key can choose.
std::vector<std::string> devicesOffered(const RunOptions& options) {
    if (options.simulate) return {};
    std::vector<std::string> present = listSerialDevices(options.deviceFolders);
    constexpr std::size_t MostOffered = LastDeviceNumber - FirstDeviceNumber + 1;
    if (present.size() > MostOffered) present.resize(MostOffered);
    return present;
}

void showDevicesOffered(Console& c, const std::vector<std::string>& offered) {
    if (offered.empty()) return;
    printText(c, "\r\n Serial devices present:");
    for (std::size_t i = 0; i < offered.size(); ++i) {
        printText(c, "\r\n  %d = ", FirstDeviceNumber + static_cast<int>(i));
        printLiteral(c, offered[i]);
    }
}

// When the port in use has no device and one device alone is present (under one name or
// several), the index of its first name; -1 otherwise.
int loneDeviceFor(const RunOptions& options, int comPort, const std::vector<std::string>& offered) {
    if (offered.empty() || devicePathExists(deviceShownFor(options, comPort))) return -1;
    const std::string first = deviceBehind(offered.front());
    for (const std::string& name : offered)
        if (deviceBehind(name) != first) return -1;
    return 0;
}

void showLoneDevice(Console& c, int comPort, const std::vector<std::string>& offered, int lone) {
    if (lone < 0) return;
    printText(c, "\r\n COM%d has no device; Enter takes %d = ", comPort, FirstDeviceNumber + lone);
    printLiteral(c, offered[static_cast<std::size_t>(lone)]);
}

// The old port's waiting input goes with it; a failure of the old device found only now
// needs no report of its own.
void leaveOldPort(ProgramState& ps) {
    ps.port.failureReported = true;
    flushInput(ps.port, ps.console);
}

// A device present becomes the device of the COM port in use; the user's ports file
// keeps it once it has opened.
bool useDeviceOffered(ProgramState& ps, const std::string& path) {
    leaveOldPort(ps);
    (ps.comPort == 2 ? ps.options.com2Path : ps.options.com1Path) = path;
    ps.portMemory.pending[ps.comPort - 1] = path;
    return reopenPort(ps, ps.comPort);
}

int offeredIndexOf(int key, const std::vector<std::string>& offered) {
    int index = key - FirstDeviceNumber - '0';
    return index >= 0 && index < static_cast<int>(offered.size()) ? index : -1;
}

}  // namespace

namespace {

bool isEnterKey(int key) { return key == KeyEnter || key == KeyLineFeed; }


// One key at the COM port question: true when it answered it (Esc, or a port that
// opened). A port that cannot be opened is no answer: after its box the question comes
// again, so the user fixes the port before typing the rest of the dialogue. `lone` is
// the device Enter takes, given up once it failed to open.
bool takeComAnswer(ProgramState& ps, int key, const std::vector<std::string>& offered, int& lone) {
    // A console that can no longer be read answers Esc, so the prompt cannot repeat
    // forever.
    if (key == KeyEsc || key == NoKey) {
        askAbortAfterEsc(ps);
        return true;
    }
    if (isEnterKey(key) && lone >= 0) {
        if (useDeviceOffered(ps, offered[static_cast<std::size_t>(lone)])) return true;
        lone = -1;
        return false;
    }
    // The port is kept; a device that failed or could not be opened is tried again, so
    // an adapter plugged in (again) since then works without a restart.
    if (isEnterKey(key)) return portUsable(ps.port) || reopenPort(ps, ps.comPort);
    if (key == '1' || key == '2') {
        leaveOldPort(ps);
        markSettingsChanged(ps.settings);
        return reopenPort(ps, key - '0');
    }
    if (int index = offeredIndexOf(key, offered); index >= 0)
        return useDeviceOffered(ps, offered[static_cast<std::size_t>(index)]);
    // The second code of an extended key is no answer of its own (Alt+N gives 49).
    if (isExtendedLead(key)) readKey(ps.console);
    return false;
}

}  // namespace

void askComPort(ProgramState& ps) {
    Console& c = ps.console;
    showPortDevice(c, ps.options, 1);
    showPortDevice(c, ps.options, 2);
    showPortNotOpened(ps);
    const std::vector<std::string> offered = devicesOffered(ps.options);
    showDevicesOffered(ps.console, offered);
    int lone = loneDeviceFor(ps.options, ps.comPort, offered);
    showLoneDevice(c, ps.comPort, offered, lone);
    while (!ps.abortRequested) {
        printText(c, "\r\n Enter COM Port [1,2]: <%d> ", lone >= 0 ? FirstDeviceNumber + lone : ps.comPort);
        if (takeComAnswer(ps, upperKey(readKeyEcho(c)), offered, lone)) break;
    }
    if (ps.abortRequested) return;
    printText(c, "\r\n Install serial cable from COM%d port to Velthar Control Module\r\n", ps.comPort);
    printText(c, " ");
    printLiteral(c, "(COM" + std::to_string(ps.comPort) + " = " + deviceShownFor(ps.options, ps.comPort) + ")");
    printText(c, "\r\n");
}

void idleTurn(ProgramState& ps) { idleTurns(ps, 1); }

int idleTurns(ProgramState& ps, int turns) {
    if (turns < 1) turns = 1;
    if (turns > MaxTurnsPerWait) turns = MaxTurnsPerWait;
    presentConsole(ps.console);
    if (ps.clock.isVirtual) {
        sleepMicros(ps.clock, MicrosPerTurn);
        deviceWaitEnded(ps.port.device, true);
        return 1;
    }
    const std::int64_t start = clockMicros(ps.clock);
    std::int64_t wait = turns * MicrosPerTurn;
    bool simulated = portUsable(ps.port) && ps.port.device.kind == DeviceKind::Simulated;
    if (simulated) wait = simulatedQuietMicros(ps.port, start, wait);
    int deviceFd = portUsable(ps.port) && ps.port.device.kind == DeviceKind::Termios ? ps.port.device.fd : -1;
    int inputFd = ps.console.backend.inputFd ? ps.console.backend.inputFd(ps.console.backend.context) : -1;
    if (deviceFd >= 0 && wait >= StreamGatherMicros && deviceStreaming(ps.port.device)) {
        wait = StreamGatherMicros;
        deviceFd = -1;
    }
    pollfd fds[2];
    int count = 0;
    if (deviceFd >= 0) fds[count++] = pollfd{deviceFd, POLLIN, 0};
    if (inputFd >= 0) fds[count++] = pollfd{inputFd, POLLIN, 0};
    if (count == 0) {
        sleepMicros(ps.clock, wait);
    } else {
        timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        int ready = ppoll(fds, static_cast<nfds_t>(count), &timeout, nullptr);
        bool interrupted = ready < 0;
        bool deviceWoke = deviceFd >= 0 && fds[0].revents != 0;
        bool inputWoke = inputFd >= 0 && fds[count - 1].revents != 0;
        if (ready > 0 && !deviceWoke) deviceWoke = finishTurn(ps.clock, deviceFd, start);
        tellWaitEnded(ps.port, ps.console, deviceFd >= 0, deviceWoke || interrupted, inputFd >= 0,
                      inputWoke || interrupted);
    }
    std::int64_t passed = (clockMicros(ps.clock) - start) / MicrosPerTurn;
    return passed < 1 ? 1 : (passed > turns ? turns : static_cast<int>(passed));
}
