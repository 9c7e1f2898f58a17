// Placeholder until this operation group is built.
#include "link/serial_port.h"

bool openPort(ProgramState&, const char*) { return false; }
void closePort(ProgramState&) {}
bool byteWaiting(ProgramState&) { return false; }
std::uint8_t takeByte(ProgramState&) { return 0; }
void sendByte(ProgramState&, std::uint8_t) {}
void sendBytes(ProgramState&, const std::uint8_t*, int) {}
void flushInput(ProgramState&) {}
void askComPort(ProgramState&) {}
void idleTurn(ProgramState&) {}
