// Receiving the module's hexadecimal replies and decoding them into the decoded images,
// with their check bytes, check word and CRC.
#pragma once
#include <cstdint>

#include "link/link_outcome.h"

struct ProgramState;
struct LinkState;

constexpr int LinkIdleTurns = 800;  // quiet turns before any wait gives up

// The module's kind: 2 (answered with ACK), 3 (answered with a type reply), 0 (not asked,
// aborted or timed out).
int queryModuleType(ProgramState& ps);
// One reply into ReceiveBuffer up to its end mark; `first` marks the first block of a
// download (the progress marks start at column 14 of the status row).
// Done when the reply's end mark came.
LinkOutcome receiveBlock(ProgramState& ps, bool first);

// Each decoder reads ReceiveBuffer; it does nothing once the download stopped (the user's
// Esc, a lost link) or when the buffer is empty, and clears dataValid on a failed check or a malformed reply.
void decodeTypeReply(ProgramState& ps);
void decodeHeaderBlock(ProgramState& ps);
void decodeWordBlock(ProgramState& ps);
void decodeRecordBlock(ProgramState& ps);
void decodeHistoryBlock(ProgramState& ps);

// CRC-16/ARC: crcAccumulator advanced by one byte.
void crc16Update(LinkState& link, std::uint8_t byte);

// A reply that stopped coming: the link is lost, so the download stops, and the DNLD error
// is printed in the current window (used for the first reply byte of a command, too).
void failBlockReception(ProgramState& ps);
