// The console control event: Ctrl+C while the program is not reading a key sends the
// byte 3 to the control module and rings the bell; the program goes on at once.
#pragma once

struct ProgramState;
struct SerialPort;

enum class ConsoleEvent { CtrlC, Close, CtrlBreak, LogOff, Shutdown };

// True when the event was handled.
bool onConsoleControl(ProgramState& ps, ConsoleEvent event);
// Routes Ctrl+C seen by the console (outside a key read) to onConsoleControl, and a
// SIGINT from outside to the open serial device.
void installConsoleControl(ProgramState& ps);
// The device descriptor the SIGINT handler writes to; called whenever the port changes.
void noteControlDevice(SerialPort& port);
