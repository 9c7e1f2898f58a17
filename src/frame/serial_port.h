// The serial port: open and close, a never-waiting one-byte read with a look-ahead
// byte, writes that complete, and the COM port prompt.
#pragma once
#include <cstdint>

struct Console;
struct ProgramState;
struct SerialPort;

// "COM1" or "COM2": opens the device the options name for that port (or the simulated
// module). A failed open shows nothing: the port counts as silent, the caller tells it
// (notePortNotOpened at start-up, a box at the COM port question).
bool openPort(ProgramState& ps, const char* name);
// A device that did not open at start-up, told once on the status line: a run that
// only views files goes on without one.
void notePortNotOpened(ProgramState& ps);
void closePort(SerialPort& port);
// A device that fails while in use is told once in a box on `c`, and stays silent.
bool byteWaiting(SerialPort& port, Console& c);
std::uint8_t takeByte(SerialPort& port);
void sendByte(SerialPort& port, Console& c, std::uint8_t byte);
void sendBytes(SerialPort& port, Console& c, const std::uint8_t* bytes, int count);
// Takes and drops what has arrived at the port; what is still on its way stays.
void flushInput(SerialPort& port, Console& c);
// The COM port question. Under COM1's and COM2's devices, why the port in use did not
// open and the serial devices present, numbered from 3: a number makes that device the
// device of the COM port in use. When that port has no device and one device alone is
// present, Enter takes it.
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
