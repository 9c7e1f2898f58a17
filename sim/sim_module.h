// The simulated control module: speaks the wire protocol from the module's side. It is a
// state machine driven by the bytes the program sends and by the clock: the program
// hands it bytes with simHostWrite and takes the bytes that are due with simHostRead.
// Its memory is realistic and deterministic from a seed; faults are chosen by name.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

constexpr int SimBytesPerSecond = 120;  // 1200 baud, 8N1

enum class SimFault {
    None,
    Silent,             // never answers anything
    Nak,                // answers polls with NAK instead of ACK
    Busy,               // sends noise for a while before it can be woken
    BadChecksum,        // wrong check byte / check word on the byte and word blocks
    BadCrc,             // wrong CRC on the history block
    UnplugAfterHeader,  // goes silent for good once the header reply is sent
    UnplugAfterData,    // goes silent for good once the last data block is sent
    Stall,              // stops in the middle of the next data block (after the header)
    OddDigits,          // a data reply with an odd number of digits
    Overlong,           // a data reply longer than the program's 20000-character buffer
    LowerCase,          // hex digits in lower case
    Noise,              // stray bytes before replies to polls
};

// Name on the command line ("silent", "bad-crc", ...) to fault; false for an unknown name.
bool simFaultFromName(const std::string& name, SimFault& fault);
const char* simFaultName(SimFault fault);
// The names of the faults, as a user can give them: "silent, nak, ..., noise".
std::string simFaultNameList();

struct SimOptions {
    int kind = 3;           // 2 or 3
    bool oldError = false;  // kind 2 without a start ring (record byte 2045 = 0)
    std::uint32_t seed = 1;
    SimFault fault = SimFault::None;
    bool paced = true;  // 120 bytes a second; unpaced: everything due at once
};

// The module's memory, as the program's decoded images will hold it.
struct SimMemory {
    std::uint8_t typeReply[4] = {};   // typeCode, firmware low, firmware high, modelBits
    std::uint8_t header[32] = {};     // reply to command 2 (last byte: check byte)
    std::uint16_t words[64] = {};     // reply to command 3 (last word: check word)
    std::uint8_t records[2048] = {};  // reply to command 4 (last byte: check byte)
    std::uint8_t history[8202] = {};  // reply to command 24 (last two bytes: CRC, low first)
};

struct SimModule {
    SimOptions options;
    SimMemory memory;
    std::deque<std::uint8_t> outgoing;   // bytes queued for the program
    std::int64_t nextDueMicros = 0;      // when the next outgoing byte may go
    std::vector<std::uint8_t> received;  // every byte the program sent, in order
    int state = 0;                       // protocol state, private to the simulator
    int repliesSent = 0;                 // data replies started
    bool unplugged = false;
    std::int64_t busyUntilMicros = 0;

    // Pacing: the time each queued byte has fully arrived, parallel to `outgoing`.
    std::deque<std::int64_t> outgoingDue;
    std::int64_t burstStartMicros = 0;  // when the line last became busy
    std::int64_t burstBytes = 0;        // bytes queued since then
    std::int64_t lineFreeMicros = 0;    // arrival time of the last queued byte
    std::int64_t blockEndMicros = 0;    // a data block (or busy noise) streams until then
    bool contacted = false;             // the program has read or written once
    std::uint32_t noiseState = 0;       // stray byte generator for the noise faults
    int lastReceived = -1;              // the byte before the current one (-1: none yet)
};

// Fills the memory from the seed and the kind (realistic rings, counters, readings).
void simInit(SimModule& module, const SimOptions& options);
// The memory alone, as simInit fills it (sealed).
void simFillMemory(SimMemory& memory, const SimOptions& options);
// Recomputes the check bytes, check word and CRC after a test changed the memory.
void simSealMemory(SimMemory& memory);

// Bytes from the program at time `nowMicros`.
void simHostWrite(SimModule& module, const std::uint8_t* bytes, std::size_t count, std::int64_t nowMicros);
// The next byte due by `nowMicros`, if any.
bool simHostRead(SimModule& module, std::int64_t nowMicros, std::uint8_t& byte);

// CRC-16/ARC (polynomial 0x8005 reflected, initial value 0, no final XOR), as the history
// block carries it.
std::uint16_t simCrc16Arc(const std::uint8_t* bytes, std::size_t count);
// When byte `byteNumber` (from 1) of a burst that began at `burstStartMicros` has fully
// arrived: byteNumber/120 s later, exact over a long burst.
std::int64_t simByteArrival(std::int64_t burstStartMicros, std::int64_t byteNumber);
