// Ctrl+C handling. Inside a key read the terminal is raw and Ctrl+C is the character 3;
// outside one the terminal turns it into SIGINT, which reaches the device through an
// async-signal-safe write, and a console that reads it while the program polls hands it
// here. Either way the bell rings and the program goes on at once: the handler runs
// beside the main flow and never holds it up.
#include "frame/console_control.h"

#include <csignal>
#include <unistd.h>

#include "frame/serial_port.h"
#include "frame/wire_bytes.h"
#include "frame/trace_log.h"
#include "frame/program_state.h"

namespace {

// What the signal handler reaches: the real device it writes to, or else the console
// that hands the event to the program's own flow (the simulated module lives there).
volatile sig_atomic_t controlDeviceFd = -1;
Console* volatile controlConsole = nullptr;
volatile sig_atomic_t interruptWritten = 0;  // for the trace: the handler wrote Ctrl+C

void onInterruptSignal(int) {
    int fd = controlDeviceFd;
    if (fd < 0) {
        if (Console* console = controlConsole) console->interruptPending = 1;
        return;
    }
    const char stop = static_cast<char>(WireCtrlC);
    const char bell = '\a';
    (void)!::write(fd, &stop, 1);
    interruptWritten = 1;
    (void)!::write(STDOUT_FILENO, &bell, 1);
}

void consoleControlHook(void* context) { onConsoleControl(*static_cast<ProgramState*>(context), ConsoleEvent::CtrlC); }

}  // namespace

bool onConsoleControl(ProgramState& ps, ConsoleEvent event) {
    switch (event) {
    case ConsoleEvent::CtrlC:
        traceEvent(ps.trace, TraceKey, "Ctrl+C");
        sendByte(ps.port, ps.console, WireCtrlC);
        ringBell(ps.console);
        return true;
    case ConsoleEvent::Close: return true;
    default: return false;
    }
}

void installConsoleControl(ProgramState& ps) {
    ps.console.controlHandler = consoleControlHook;
    ps.console.controlContext = &ps;
    controlConsole = &ps.console;
    ps.trace.interruptSent = &interruptWritten;
    noteControlDevice(ps.port);
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void noteControlDevice(SerialPort& port) {
    controlDeviceFd = port.device.kind == DeviceKind::Termios ? port.device.fd : -1;
}
