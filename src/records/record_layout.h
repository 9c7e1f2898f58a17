// The decoded images read as the control module lays them out: the kind 2 summary words,
// the error and start rings of the record block, the history ring and its trailer. Rings
// are read newest first, passing over empty slots.
#pragma once
#include <cstdint>
#include <vector>

// A run of slots with a stored next-slot number (the slot the module writes next).
struct Ring {
    int first;
    int last;
};

constexpr Ring ErrorRing = {0, 99};
constexpr Ring StartRing = {100, 254};
// A module without a start ring: every record slot of the block is read, so nothing the
// module holds is left out.
constexpr Ring OldErrorRing = {0, 254};
constexpr Ring HistoryRing = {0, 509};

constexpr int Kind2RecordBytes = 8;
constexpr int HistoryRecordBytes = 16;

// Record block bytes the writer reads.
constexpr int RecordUnusableAt = 2044;   // must be 0 for any kind 2 file
constexpr int RecordNextStartAt = 2045;  // 0: the module has no start ring (old error file)
constexpr int RecordNextErrorAt = 2046;

// History block trailer, counters least significant byte first.
constexpr int HistoryCountAt = 8169;   // 3 bytes
constexpr int HistoryFlameAt = 8172;   // 4 bytes, 0.1-second units
constexpr int HistoryTotalAt = 8176;   // 4 bytes, 0.1-second units
constexpr int HistoryPowerAt = 8180;   // 4 bytes, 0.1-second units
constexpr int HistoryCyclesAt = 8184;  // 2 bytes
constexpr int HistoryNextAt = 8186;    // 2 bytes

// The slots of a ring newest first, each once: from next - 1 downwards, below the first
// slot on at the last. A next slot outside the ring (a damaged block) is read as if it were
// the ring's first slot, so the walk starts at the last slot and stays inside the ring.
std::vector<int> ringSlotsNewestFirst(Ring ring, int next);

struct Kind2Record {
    unsigned errorCode;        // byte 0 bits 4-7
    unsigned stateCode;        // byte 0 bits 0-3
    std::uint32_t hoursCount;  // bytes 1-3, most significant first, 2-second units; 0: empty slot
    unsigned reading;          // byte 4
    unsigned secondTemperature;
    unsigned coolant;
    unsigned volts;
};

struct HistoryRecord {
    unsigned code;             // event or error code
    unsigned state;            // 0: empty slot
    std::uint32_t powerCount;  // 0.1-second units
    std::uint32_t totalCount;  // 0.1-second units
    unsigned flame;
    unsigned secondTemperature;
    unsigned coolant;
    unsigned firstVolts;
    unsigned secondVolts;
    unsigned extra;  // byte 15, written as it stands
};

Kind2Record kind2RecordAt(const std::uint8_t* recordBlock, int slot);
HistoryRecord historyRecordAt(const std::uint8_t* historyBlock, int slot);

// The non-empty records of a ring of the record block, newest first.
std::vector<Kind2Record> kind2RecordsNewestFirst(const std::uint8_t* recordBlock, Ring ring, int next);
// The non-empty records of the history ring, newest first, from the trailer's next slot.
std::vector<HistoryRecord> historyRecordsNewestFirst(const std::uint8_t* historyBlock);

// Words 56 to 61 of the word block.
struct Kind2Totals {
    unsigned word61;
    unsigned cycles;
    std::uint32_t flameCount;  // 24 bits, 2-second units
    std::uint32_t totalCount;  // 24 bits, 2-second units
    unsigned errorCode;        // at download time
    unsigned stateCode;
};

Kind2Totals kind2TotalsFrom(const std::uint32_t* wordBlock);

struct HistoryTrailer {
    std::uint32_t count;
    std::uint32_t flameCount;
    std::uint32_t totalCount;
    std::uint32_t powerCount;
    unsigned cycles;
    unsigned next;
};

HistoryTrailer historyTrailerFrom(const std::uint8_t* historyBlock);

std::uint32_t littleEndian(const std::uint8_t* at, int width);
