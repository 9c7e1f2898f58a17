// The port operations over the serial device: open and close, the one-byte look-ahead
// read that never waits, complete writes, the COM port prompt, and the idle turn of the
// polling loops. A device that cannot be opened, or that fails while in use, is reported
// once and then treated as silent, so the link waits run out instead of showing a box
// on every turn.
#include "link/serial_port.h"

#include <cstdio>
#include <memory>
#include <poll.h>
#include <string_view>

#include "console/key_input.h"
#include "console/message_box.h"
#include "shell/prompts.h"

namespace {

constexpr int IdleTurnMillis = 1;
constexpr int MaxWriteCount = 65535;

// The port may be read and written: it opened and has not failed since.
bool portUsable(const ProgramState& ps) { return ps.port.isOpen && !ps.port.failureReported; }

void reportDeviceFailure(ProgramState& ps, const char* caption, const char* format) {
    ps.port.failureReported = true;
    char text[64];
    std::snprintf(text, sizeof text, format, ps.port.device.lastErrno);
    showMessageBox(ps.console, caption, text);
}

const std::string& pathForPort(const ProgramState& ps, const char* name) {
    return std::string_view(name) == "COM2" ? ps.options.com2Path : ps.options.com1Path;
}

bool isExtendedLead(int key) { return key == ExtendedLeadZero || key == ExtendedLeadE0; }

// The rest of one millisecond, without the console: used when a key woke the turn early,
// so a key that stays pending cannot shorten the turns that time the waits.
void finishTurn(ProgramState& ps, int deviceFd, std::int64_t startMicros) {
    std::int64_t left = startMicros + IdleTurnMillis * 1000 - clockMicros(ps.clock);
    if (left <= 0) return;
    if (deviceFd < 0) {
        sleepMicros(ps.clock, left);
        return;
    }
    pollfd device{deviceFd, POLLIN, 0};
    poll(&device, 1, static_cast<int>((left + 999) / 1000));
}

}  // namespace

bool openPort(ProgramState& ps, const char* name) {
    SerialPort& port = ps.port;
    closeDevice(port.device);
    port.isOpen = false;
    port.lookAheadValid = false;
    port.failureReported = false;
    port.openFailureReported = false;
    if (ps.options.simulate) {
        if (!ps.simulatedModule) {
            ps.simulatedModule = std::make_unique<SimModule>();
            simInit(*ps.simulatedModule, ps.options.simOptions);
        }
        openSimulatedDevice(port.device, *ps.simulatedModule, ps.clock);
        port.isOpen = true;
        return true;
    }
    if (openTermiosDevice(port.device, pathForPort(ps, name))) {
        port.isOpen = true;
        return true;
    }
    port.openFailureReported = true;
    showMessageBox(ps.console, "ComOpen", describeOpenFailure(port.device));
    return false;
}

void closePort(ProgramState& ps) {
    closeDevice(ps.port.device);
    ps.port.isOpen = false;
    ps.port.lookAheadValid = false;
}

bool byteWaiting(ProgramState& ps) {
    SerialPort& port = ps.port;
    if (port.lookAheadValid) return true;
    if (!portUsable(ps)) return false;
    std::uint8_t byte = 0;
    int got = deviceReadByte(port.device, byte);
    if (got < 0) {
        reportDeviceFailure(ps, "ComRead", "ReadFile failed: error %d");
        return false;
    }
    if (got == 1) port.lookAheadByte = byte;
    port.lookAheadValid = got == 1;
    return port.lookAheadValid;
}

std::uint8_t takeByte(ProgramState& ps) {
    ps.port.lookAheadValid = false;
    return ps.port.lookAheadByte;
}

void sendByte(ProgramState& ps, std::uint8_t byte) { sendBytes(ps, &byte, 1); }

void sendBytes(ProgramState& ps, const std::uint8_t* bytes, int count) {
    if (count <= 0 || !portUsable(ps)) return;
    if (count > MaxWriteCount) count = MaxWriteCount;
    if (!deviceWrite(ps.port.device, bytes, static_cast<std::size_t>(count)))
        reportDeviceFailure(ps, "ComWrite", "WriteFile failed: error %d");
}

void flushInput(ProgramState& ps) {
    while (byteWaiting(ps)) takeByte(ps);
    ps.receiveLength = 0;
}

void askComPort(ProgramState& ps) {
    Console& c = ps.console;
    while (!ps.abortRequested) {
        printText(c, "\r\n Enter COM Port [1,2]: <%d> ", ps.comPort);
        int key = upperKey(readKeyEcho(c));
        if (key == KeyEsc) {
            printText(c, "\r\n");
            ps.abortRequested = true;
            ps.quitRequested = false;
            confirmAbortDownload(ps);
            break;
        }
        if (key == KeyEnter || key == KeyLineFeed) break;
        if (key == '1' || key == '2') {
            flushInput(ps);
            closePort(ps);
            ps.comPort = key - '0';
            openPort(ps, ps.comPort == 2 ? "COM2" : "COM1");
            ps.configChanged = true;
            break;
        }
        // The second code of an extended key is no answer of its own (Alt+N gives 49).
        if (isExtendedLead(key)) readKey(c);
    }
    if (!ps.abortRequested)
        printText(c, "\r\n Install serial cable from COM%d port to Velthar Control Module\r\n", ps.comPort);
}

void idleTurn(ProgramState& ps) {
    presentConsole(ps.console);
    if (ps.clock.isVirtual || ps.port.device.kind == DeviceKind::Simulated) {
        sleepMillis(ps.clock, IdleTurnMillis);
        return;
    }
    std::int64_t start = clockMicros(ps.clock);
    int deviceFd = portUsable(ps) && ps.port.device.kind == DeviceKind::Termios ? ps.port.device.fd : -1;
    int inputFd = ps.console.backend.inputFd ? ps.console.backend.inputFd(ps.console.backend.context) : -1;
    pollfd fds[2];
    int count = 0;
    if (deviceFd >= 0) fds[count++] = pollfd{deviceFd, POLLIN, 0};
    if (inputFd >= 0) fds[count++] = pollfd{inputFd, POLLIN, 0};
    if (count == 0) {
        sleepMillis(ps.clock, IdleTurnMillis);
        return;
    }
    int ready = poll(fds, static_cast<nfds_t>(count), IdleTurnMillis);
    bool deviceWoke = deviceFd >= 0 && fds[0].revents != 0;
    if (ready != 0 && !deviceWoke) finishTurn(ps, deviceFd, start);
}
