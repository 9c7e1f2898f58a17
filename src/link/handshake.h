// Waking the control module and the acknowledge handshake.
#pragma once
#include <cstdint>

#include "link/link_outcome.h"

struct Console;
struct LinkState;
struct ProgramState;
struct SerialPort;

// Both tell what came of it: Done once the module answers (ACK or NAK).
LinkOutcome establishConnection(ProgramState& ps);
LinkOutcome waitForAck(ProgramState& ps, std::uint8_t pollByte);
// One turn of the poll: the poll byte again when its countdown ran out, then an ACK or
// NAK taken if one came.
void pollAck(LinkState& link, SerialPort& port, Console& c, std::uint8_t pollByte);
// Sends a command and takes the module's first reply byte. Returns false when that byte
// did not come within the idle limit (or Esc was pressed); the caller then treats it like
// a failed block.
bool sendCommand(ProgramState& ps, std::uint8_t command);
// How the connection ends: waiting for the module to answer the break (a download that
// stands), or at once (a download that ended without its files).
enum class BreakWait { ForTheModule, None };
void breakConnection(ProgramState& ps, BreakWait wait);
// A link error and its advice, in the work window also while the status row is the
// window (during the transfer), so the reason stays readable while the program waits.
void printLinkError(Console& c, LinkState& link, const char* reason);
