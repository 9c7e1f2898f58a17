// Waking the control module and the acknowledge handshake.
#pragma once
#include <cstdint>

#include "frame/program_state.h"

void establishConnection(ProgramState& ps);
void waitForAck(ProgramState& ps, std::uint8_t pollByte);
void pollAck(ProgramState& ps, std::uint8_t pollByte);
// Sends a command and takes the module's first reply byte. Returns false when that byte
// did not come within the idle limit (or Esc was pressed); the caller then treats it like
// a failed block.
bool sendCommand(ProgramState& ps, std::uint8_t command);
void breakConnection(ProgramState& ps);
// A link error and its advice, in the work window also while the status row is the
// window (during the transfer), so the reason stays readable while the program waits.
void printLinkError(ProgramState& ps, const char* reason);
