// Ctrl+C handling. Inside a key read the terminal is raw and Ctrl+C is the character 3;
// in a polling loop the console hands it here. A SIGINT from outside reaches the device
// through an async-signal-safe write.
#include "frame/console_control.h"

#include <csignal>
#include <unistd.h>

#include "frame/serial_port.h"
#include "frame/wire_bytes.h"

namespace {

volatile sig_atomic_t controlDeviceFd = -1;   // the one value the signal handler reaches

void onInterruptSignal(int) {
    int fd = controlDeviceFd;
    const char stop = static_cast<char>(WireCtrlC);
    const char bell = '\a';
    if (fd >= 0) (void)!::write(fd, &stop, 1);
    (void)!::write(STDOUT_FILENO, &bell, 1);
}

void consoleControlHook(void* context) { onConsoleControl(*static_cast<ProgramState*>(context), ConsoleEvent::CtrlC); }

}  // namespace

bool onConsoleControl(ProgramState& ps, ConsoleEvent event) {
    switch (event) {
    case ConsoleEvent::CtrlC:
        sendByte(ps, WireCtrlC);
        beep(ps.console);
        return true;
    case ConsoleEvent::Close:
        return true;
    default:
        return false;
    }
}

void installConsoleControl(ProgramState& ps) {
    ps.console.controlHandler = consoleControlHook;
    ps.console.controlContext = &ps;
    noteControlDevice(ps);
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void noteControlDevice(const ProgramState& ps) {
    controlDeviceFd = ps.port.device.kind == DeviceKind::Termios ? ps.port.device.fd : -1;
}
