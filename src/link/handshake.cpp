// Placeholder until this operation group is built.
#include "link/handshake.h"

void establishConnection(ProgramState&) {}
void waitForAck(ProgramState&, std::uint8_t) {}
void pollAck(ProgramState&, std::uint8_t) {}
bool sendCommand(ProgramState&, std::uint8_t) { return false; }
void breakConnection(ProgramState&) {}
