// Terminal settings to put back when the program is ended by a signal (SIGTERM, SIGHUP,
// SIGQUIT): the user's terminal and any serial device the program reconfigured. The
// registry is fixed-size and the restore is async-signal-safe (tcsetattr, ioctl, write).
#pragma once
#include <termios.h>

constexpr int TtyRestoreSlots = 8;

// `releaseExclusive`: the program took the terminal for itself (TIOCEXCL, a serial
// device); the restore gives it up again, as a normal close does.
void registerTtyRestore(int fd, const termios& settings, bool releaseExclusive = false);
void unregisterTtyRestore(int fd);
// Bytes written to the user's terminal before its settings are put back (leave the
// alternate screen, reset colours, show the cursor). At most 127 bytes are kept.
void setTerminalResetSequence(int fd, const char* bytes);
// Puts every registered setting back and writes the reset sequence. Safe in a handler.
void restoreAllTtys();
// SIGTERM, SIGHUP and SIGQUIT: restore, then end with the signal's default action.
void installTtyRestoreHandlers();
