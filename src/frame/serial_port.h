// The serial port: open and close, a never-waiting one-byte read with a look-ahead
// byte, writes that complete, and the COM port prompt.
#pragma once
#include <cstdint>

#include "frame/program_state.h"

// "COM1" or "COM2": opens the device the options name for that port (or the simulated
// module). A failed open is reported once; the port then counts as silent.
bool openPort(ProgramState& ps, const char* name);
void closePort(ProgramState& ps);
bool byteWaiting(ProgramState& ps);
std::uint8_t takeByte(ProgramState& ps);
void sendByte(ProgramState& ps, std::uint8_t byte);
void sendBytes(ProgramState& ps, const std::uint8_t* bytes, int count);
void flushInput(ProgramState& ps);
void askComPort(ProgramState& ps);

// One idle turn of a polling loop: waits up to 1 ms for a byte from the device or a key,
// whichever comes first (a virtual clock just advances 1 ms).
void idleTurn(ProgramState& ps);
// Up to `turns` idle turns in one wait (at most 40), ended early by a byte or a key; the
// number of turns that passed (at least 1). A virtual clock always passes exactly one.
// Waiting through the quiet time between two bytes at once instead of waking every
// millisecond keeps the program's processor time small during a transfer; while bytes
// stream in, a wait of 40 turns is ended by keys only, so one wake-up takes several bytes.
int idleTurns(ProgramState& ps, int turns);
