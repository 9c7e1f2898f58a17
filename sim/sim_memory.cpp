// Contents of the simulated module's memory: rings of records that grow from a seed, the
// readings of the moment, hour counters, and the check bytes, check word and CRC that seal
// each block as the module sends it.
#include "sim/sim_module.h"

#include <algorithm>

namespace {

// Builds a complete module memory from one random generator, so the same options give the same
// contents. simFillMemory clears the memory, lets the filler for the kind choose lifetime totals
// first and then derive event times from them, and seals the blocks last. Kind 2 keeps its events
// in two rings of records and a small ring of words; kind 3 keeps one long history ring. All
// fillers draw from the same generator in turn, so adding or moving one draw changes everything
// that is drawn after it.
constexpr int ErrorRingFirst = 0;
constexpr int ErrorRingSlots = 100;
constexpr int StartRingFirst = 100;
constexpr int StartRingSlots = 155;
// The two rings take (100 + 155) * 8 = 2040 bytes. Four filler bytes follow, then the zero byte
// and the two next-slot bytes at 2044 to 2046.
constexpr int RecordBytes = 8;
constexpr int RecordZeroByte = 2044;
constexpr int RecordNextStart = 2045;
constexpr int RecordNextError = 2046;

// Each small record takes four words, so the ring ends at 14 * 4 = 56, exactly where the counters
// begin.
constexpr int SmallRingRecords = 14;
constexpr int WordTotalHigh = 56;
constexpr int WordTotalLow = 57;
constexpr int WordFlameHigh = 58;
constexpr int WordFlameLow = 59;
constexpr int WordCycles = 60;
constexpr int WordCount = 61;
constexpr int WordSmallNext = 62;
constexpr int WordCheck = 63;

constexpr int HistorySlots = 510;
// The ring takes 510 * 16 = 8160 bytes, which leaves it clear of the counters that start at 8169.
constexpr int HistoryRecordBytes = 16;
constexpr int HistoryCountAt = 8169;
constexpr int HistoryFlameAt = 8172;
constexpr int HistoryTotalAt = 8176;
constexpr int HistoryPowerAt = 8180;
constexpr int HistoryCyclesAt = 8184;
constexpr int HistoryNextAt = 8186;
// The CRC covers this many bytes and is stored in the two right behind them.
constexpr int HistoryDataBytes = 8200;

// Kind 2 counts time in steps of two seconds, kind 3 in tenths of a second. Both constants stand
// for one hour of 3600 seconds and must not be mixed.
constexpr std::int64_t TwoSecondUnitsPerHour = 1800;
constexpr std::int64_t TenthUnitsPerHour = 36000;

// Kind 2 state codes and kind 3 event and state codes, as the viewer names them.
constexpr int StateDownload = 0;
// Fillers draw any state from this one up to StatePurge, so the codes in between occur too
// although they have no name here.
constexpr int StatePreCheck = 2;
constexpr int StatePurge = 6;
constexpr int StateSwitchedOn = 8;
constexpr int StateSwitchedOff = 9;
constexpr int StateCycledOn = 10;
constexpr int StateCycledOff = 11;

constexpr int EventDownload = 0;
constexpr int EventPoweredOn = 100;
constexpr int EventSwitchedOn = 101;
constexpr int EventSwitchedOff = 102;
constexpr int EventCycledOn = 103;
constexpr int EventCycledOff = 104;
constexpr int EventJumper = 105;
constexpr int HistStatePowered = 100;
constexpr int HistStateOff = 101;
constexpr int HistStateOn = 102;
constexpr int HistStateStandby = 103;
// As with kind 2, faults draw any state from here to HistStatePurge, 105 to 109.
constexpr int HistStatePreCheck = 105;
constexpr int HistStateRun = 107;
constexpr int HistStatePurge = 109;
constexpr int HistStateShutdown = 110;

// Passed by reference everywhere, since a copy would repeat draws already made.
struct Random {
    std::uint64_t state;
};

std::uint32_t nextRandom(Random& r) {
    // splitmix64: small, and the same sequence on every platform.
    r.state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = r.state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
}

// Both ends are included: 94 to 114 gives 21 possible values. `high` must not be below `low`, or
// the modulus could become zero.
int between(Random& r, int low, int high) {
    return low + static_cast<int>(nextRandom(r) % static_cast<std::uint32_t>(high - low + 1));
}

std::uint8_t byteBetween(Random& r, int low, int high) { return static_cast<std::uint8_t>(between(r, low, high)); }

// Least significant byte first: 0x1234 in four bytes becomes 34 12 00 00. Bits above the width are
// dropped.
void putLittle(std::uint8_t* at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Three bytes suffice for kind 2 counters: the largest total is 4000 * 1800 + 1799 = 7201799,
// below 2 to the power of 24.
void putBig24(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 16);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value);
}

// Counts of the input voltage for a 12 V or a 24 V vehicle (31.847 V at count 255).
std::uint8_t voltageCount(Random& r, bool twelveVolt) {
    // By the scale above this is about 11.7 to 14.2 V, or 23.5 to 28.2 V.
    return twelveVolt ? byteBetween(r, 94, 114) : byteBetween(r, 188, 226);
}

// Times of `count` events, rising, spread over [from, to] with some jitter.
std::vector<std::int64_t> eventTimes(Random& r, int count, std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> times(static_cast<std::size_t>(count));
    std::int64_t step = count > 0 ? (to - from) / count : 0;
    for (int i = 0; i < count; ++i) {
        // Jitter stays under half a step, so one event cannot overtake the next. For 10 events
        // from 100 to 1100 the step is 100, and event 3 falls between 401 and 450. The test on
        // `step` also prevents a modulus of zero when events are packed tightly.
        std::int64_t jitter = step > 2 ? nextRandom(r) % (step / 2) : 0;
        times[static_cast<std::size_t>(i)] = from + step * i + jitter + 1;
    }
    return times;
}

void fillHeader(Random& r, SimMemory& m, int kind, bool twelveVolt) {
    m.header[0] = byteBetween(r, 0, 24);  // flame reading, heater at rest
    // The kinds use different count ranges for similar temperatures, so a count means nothing
    // without its kind.
    if (kind == 2) {
        m.header[1] = byteBetween(r, 140, 156);  // about 1 to 33 degrees
        m.header[2] = byteBetween(r, 176, 212);  // coolant about 10 to 55 degrees
    } else {
        m.header[1] = byteBetween(r, 16, 60);    // about 33 to 56 degrees
        m.header[2] = byteBetween(r, 106, 128);  // coolant about 7 to 50 degrees
    }
    m.header[3] = voltageCount(r, twelveVolt);
    // Noise for the remaining bytes; simSealMemory later puts the check in the last byte of the
    // block.
    for (int i = 4; i < 31; ++i) m.header[i] = static_cast<std::uint8_t>(nextRandom(r));
}

// One kind 2 record: code byte, 24-bit counter most significant first, four readings.
void putKind2Record(Random& r, std::uint8_t* at, int error, int state, std::uint32_t counter, bool burning,
                    bool twelveVolt) {
    // Error in the high half, state in the low half: error 14 in state 6 gives 0xE6. Both must
    // stay within 0 to 15.
    at[0] = static_cast<std::uint8_t>((error << 4) | state);
    putBig24(at + 1, counter);
    at[4] = burning ? byteBetween(r, 120, 200) : byteBetween(r, 0, 30);
    at[5] = burning ? byteBetween(r, 150, 190) : byteBetween(r, 135, 156);
    at[6] = burning ? byteBetween(r, 200, 238) : byteBetween(r, 170, 215);
    at[7] = voltageCount(r, twelveVolt);
}

int startRingState(int i, Random& r) {
    static const int pattern[] = {StateSwitchedOn, StateCycledOff, StateCycledOn, StateSwitchedOff};
    // About one record in twenty is a download. It takes the place of the pattern's event at that
    // index and does not shift the ones after it.
    if (between(r, 0, 19) == 0) return StateDownload;
    return pattern[i % 4];
}

// A ring written `written` times from its first slot; returns the next slot to write.
// An unwrapped ring keeps its unwritten slots empty, one of them holding stale bytes
// around a zero counter, as an erased slot does.
template <typename PutRecord>
int writeRing(std::uint8_t* ring, int slots, int firstSlot, int written, int recordBytes, PutRecord putRecord,
              Random& r) {
    // Records come oldest first; once the ring is full, each new one replaces the oldest.
    for (int i = 0; i < written; ++i) putRecord(ring + (i % slots) * recordBytes, i);
    // The slot at `written` stays blank as the next to write, and the stale one lies behind it.
    // The limit of slots - 1 keeps that second slot inside the ring.
    if (written < slots - 1) {
        std::uint8_t* stale = ring + (written + 1) * recordBytes;
        stale[0] = byteBetween(r, 1, 255);
        stale[recordBytes - 1] = byteBetween(r, 1, 255);
    }
    // For the start ring, 400 writes give 100 + 400 % 155 = 190. The result counts slots, not
    // bytes.
    return firstSlot + written % slots;
}

void fillKind2Records(Random& r, SimMemory& m, bool oldError, bool twelveVolt, std::uint32_t totalUnits) {
    // Up to 160 errors for 100 slots, so some seeds give a wrapped ring and others a partly filled
    // one.
    int errors = between(r, 20, 160);
    // Events begin after a tenth of the running time and end before the total, so no record is
    // later than the module's own counter.
    auto errorTimes = eventTimes(r, errors, totalUnits / 10, totalUnits - 1);
    int nextError = writeRing(
        m.records + ErrorRingFirst * RecordBytes, ErrorRingSlots, ErrorRingFirst, errors, RecordBytes,
        [&](std::uint8_t* at, int i) {
            // Code 14 comes up about once in sixteen records, the rest spread evenly over 1 to 13.
            int code = between(r, 0, 15) == 0 ? 14 : between(r, 1, 13);
            int state = between(r, StatePreCheck, StatePurge);
            putKind2Record(r, at, code, state, static_cast<std::uint32_t>(errorTimes[static_cast<std::size_t>(i)]),
                           state >= 4, twelveVolt);
        },
        r);
    m.records[RecordNextError] = static_cast<std::uint8_t>(nextError);
    m.records[RecordZeroByte] = 0;
    for (int i = 2040; i < RecordZeroByte; ++i) m.records[i] = static_cast<std::uint8_t>(nextRandom(r));
    // With the old error option the start ring stays blank. Its next slot is 0, a value a written
    // ring cannot give, because its slots are numbered from 100.
    if (oldError) {
        m.records[RecordNextStart] = 0;
        return;
    }
    int starts = between(r, 60, 400);
    auto startTimes = eventTimes(r, starts, totalUnits / 10, totalUnits - 1);
    int nextStart = writeRing(
        m.records + StartRingFirst * RecordBytes, StartRingSlots, StartRingFirst, starts, RecordBytes,
        [&](std::uint8_t* at, int i) {
            int state = startRingState(i, r);
            putKind2Record(r, at, 0, state, static_cast<std::uint32_t>(startTimes[static_cast<std::size_t>(i)]),
                           state == StateCycledOff || state == StateSwitchedOff, twelveVolt);
        },
        r);
    // Fits a byte, as the highest slot of the start ring is 254.
    m.records[RecordNextStart] = static_cast<std::uint8_t>(nextStart);
}

void fillKind2Words(Random& r, SimMemory& m, std::uint32_t totalUnits, std::uint32_t flameUnits) {
    int small = between(r, 3, 30);
    for (int i = 0; i < std::min(small, SmallRingRecords); ++i) {
        std::uint16_t* w = m.words + 4 * i;
        std::uint32_t at = totalUnits - static_cast<std::uint32_t>((small - i) * between(r, 900, 90000));
        // Error in the top four bits, state in the next four, then the high byte of the 24-bit
        // counter; the following word holds the rest. Error 5, state 3 and counter 0x123456 give
        // 0x5312 and 0x3456.
        w[0] = static_cast<std::uint16_t>((between(r, 1, 13) << 12) | (between(r, 2, 6) << 8) | ((at >> 16) & 0xFF));
        w[1] = static_cast<std::uint16_t>(at);
        w[2] = static_cast<std::uint16_t>((between(r, 170, 238) << 8) | between(r, 94, 226));
        w[3] = static_cast<std::uint16_t>(between(r, 0, 0xFFFF));
    }
    int stateNow = between(r, 0, 1);
    // The state shares a word with the top byte of the total. State 1 with a total of 7201799
    // (0x6DE407) gives 0x016D, then 0xE407.
    m.words[WordTotalHigh] = static_cast<std::uint16_t>((stateNow << 8) | ((totalUnits >> 16) & 0xFF));
    m.words[WordTotalLow] = static_cast<std::uint16_t>(totalUnits);
    m.words[WordFlameHigh] = static_cast<std::uint16_t>((flameUnits >> 16) & 0xFF);
    m.words[WordFlameLow] = static_cast<std::uint16_t>(flameUnits);
    std::uint32_t hours = totalUnits / TwoSecondUnitsPerHour;
    // About four cycles in three hours: 600 hours give 800. The cap keeps the value within its
    // word.
    m.words[WordCycles] = static_cast<std::uint16_t>(std::min<std::uint32_t>(hours + hours / 3, 0xFFFF));
    m.words[WordCount] = static_cast<std::uint16_t>(between(r, 1, 400));
    // The slot after the newest record, counted from 0 within the small ring: 30 records give 2,
    // and 14 give 0.
    m.words[WordSmallNext] = static_cast<std::uint16_t>(small % SmallRingRecords);
}

void fillKind2(Random& r, SimMemory& m, bool oldError) {
    bool twelveVolt = between(r, 0, 2) != 0;
    fillHeader(r, m, 2, twelveVolt);
    std::uint32_t totalUnits =
        static_cast<std::uint32_t>(between(r, 600, 4000) * TwoSecondUnitsPerHour + between(r, 0, 1799));
    // Flame time is 40 to 75 percent of the total, so it stays below it.
    std::uint32_t flameUnits = totalUnits / 100 * static_cast<std::uint32_t>(between(r, 40, 75));
    fillKind2Words(r, m, totalUnits, flameUnits);
    fillKind2Records(r, m, oldError, twelveVolt, totalUnits);
}

struct HistoryEvent {
    int code;
    int state;
    bool burning;
};

// A heater's life in events: switched on, cycling, the odd fault, switched off, and a
// download or a power-up now and then.
HistoryEvent historyEvent(int i, Random& r) {
    // The rare events are tried one after another, each only when those before it were not drawn.
    // One that comes up replaces the pattern's event at this index, so the on and off cycle keeps
    // its rhythm afterwards.
    if (between(r, 0, 24) == 0) return {EventDownload, HistStateOff, false};
    if (between(r, 0, 39) == 0) return {EventPoweredOn, HistStatePowered, false};
    if (between(r, 0, 79) == 0) return {EventJumper, HistStateStandby, false};
    if (between(r, 0, 11) == 0) return {between(r, 1, 13), between(r, HistStatePreCheck, HistStatePurge), true};
    static const HistoryEvent pattern[] = {{EventSwitchedOn, HistStateOn, false},
                                           {EventCycledOff, HistStateStandby, true},
                                           {EventCycledOn, HistStateRun, true},
                                           {EventSwitchedOff, HistStateShutdown, true}};
    return pattern[i % 4];
}

void putHistoryRecord(Random& r, std::uint8_t* at, const HistoryEvent& e, std::int64_t power, std::int64_t total,
                      bool twelveVolt) {
    at[0] = static_cast<std::uint8_t>(e.code);
    at[1] = static_cast<std::uint8_t>(e.state);
    // Both times are little endian here, unlike the 24-bit counter of kind 2. Power time fills
    // bytes 2 to 5, total time 6 to 9, and the readings start at 10.
    putLittle(at + 2, static_cast<std::uint64_t>(power), 4);
    putLittle(at + 6, static_cast<std::uint64_t>(total), 4);
    at[10] = e.burning ? byteBetween(r, 140, 190) : byteBetween(r, 0, 30);
    at[11] = e.burning ? byteBetween(r, 80, 200) : byteBetween(r, 0, 40);
    at[12] = e.burning ? byteBetween(r, 126, 146) : byteBetween(r, 104, 128);
    at[13] = voltageCount(r, twelveVolt);
    at[14] = voltageCount(r, twelveVolt);
    at[15] = static_cast<std::uint8_t>(nextRandom(r));
}

void fillKind3(Random& r, SimMemory& m) {
    static const std::uint8_t models[] = {0x9C, 0xBC, 0x1C, 0x18, 0x38};
    m.typeReply[0] = 3;
    // Low byte of the firmware version, with the high byte next, so versions run from 256 + 16 =
    // 272 to 512 + 96 = 608.
    m.typeReply[1] = byteBetween(r, 0x10, 0x60);
    m.typeReply[2] = byteBetween(r, 1, 2);
    m.typeReply[3] = models[between(r, 0, 4)];
    // The voltage follows from the model bits: of the five models, 0xBC and 0x38 have this bit and
    // get 12 V readings. Header and history must use the same flag to agree.
    bool twelveVolt = (m.typeReply[3] & 0x20) != 0;
    fillHeader(r, m, 3, twelveVolt);

    std::int64_t totalUnits = between(r, 500, 5000) * TenthUnitsPerHour + between(r, 0, 35999);
    // Powered time is 5 to 60 percent longer than the total.
    std::int64_t powerUnits = totalUnits + totalUnits / 100 * between(r, 5, 60);
    std::int64_t flameUnits = totalUnits / 100 * between(r, 40, 80);
    int written = between(r, 120, 1400);
    auto totalTimes = eventTimes(r, written, totalUnits / 20, totalUnits - 1);
    int next = writeRing(
        m.history, HistorySlots, 0, written, HistoryRecordBytes,
        [&](std::uint8_t* at, int i) {
            std::int64_t total = totalTimes[static_cast<std::size_t>(i)];
            // Spreads the extra powered time evenly over the life. With a total of 1000 and a
            // power time of 1200, a record at 500 gets 500 + 200 * 500 / 1000 = 600. The product
            // needs 64 bits, and multiplying first keeps the precision.
            std::int64_t power = total + (powerUnits - totalUnits) * total / totalUnits;
            putHistoryRecord(r, at, historyEvent(i, r), power, total, twelveVolt);
        },
        r);

    // Three bytes, as the count can exceed 65535; a fourth would reach into the flame counter at
    // 8172.
    putLittle(m.history + HistoryCountAt, static_cast<std::uint64_t>(between(r, 50, 90000)), 3);
    putLittle(m.history + HistoryFlameAt, static_cast<std::uint64_t>(flameUnits), 4);
    putLittle(m.history + HistoryTotalAt, static_cast<std::uint64_t>(totalUnits), 4);
    putLittle(m.history + HistoryPowerAt, static_cast<std::uint64_t>(powerUnits), 4);
    // One cycle for every 24000 tenths of a second, which is 40 minutes.
    putLittle(m.history + HistoryCyclesAt,
              static_cast<std::uint64_t>(std::min<std::int64_t>(totalUnits / 24000, 0xFFFF)), 2);
    putLittle(m.history + HistoryNextAt, static_cast<std::uint64_t>(next), 2);
}

}  // namespace

// Bitwise CRC-16/ARC: start value 0, lowest bit first, reversed polynomial 0xA001, no final
// change. The text "123456789" gives 0xBB3D; no bytes give 0.
std::uint16_t simCrc16Arc(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Has to run after the last change to the memory, because any later write would leave a check that
// no longer fits.
void simSealMemory(SimMemory& m) {
    auto sealBytes = [](std::uint8_t* bytes, int count) {
        std::uint8_t sum = 0;
        for (int i = 0; i < count - 1; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
        // The whole block then adds up to 0 modulo 256: a sum of 0x5A gets the check 0xA6.
        bytes[count - 1] = static_cast<std::uint8_t>(0x100 - sum);
    };
    sealBytes(m.header, static_cast<int>(sizeof m.header));
    sealBytes(m.records, static_cast<int>(sizeof m.records));
    std::uint16_t sum = 0;
    for (int i = 0; i < WordCheck; ++i) sum = static_cast<std::uint16_t>(sum + m.words[i]);
    // The same rule in 16 bits, over the first 63 words.
    m.words[WordCheck] = static_cast<std::uint16_t>(0x10000 - sum);
    std::uint16_t crc = simCrc16Arc(m.history, HistoryDataBytes);
    // Low byte first, so running the same CRC over data and check together gives 0.
    m.history[HistoryDataBytes] = static_cast<std::uint8_t>(crc & 0xFF);
    m.history[HistoryDataBytes + 1] = static_cast<std::uint8_t>(crc >> 8);
}

void simFillMemory(SimMemory& memory, const SimOptions& options) {
    // Whatever a filler does not write stays blank, even when the memory was used before.
    memory = SimMemory{};
    Random r{0x5EEDull * 0x100000001ull + options.seed};
    // Every kind other than 2 is filled as kind 3, where the old error option has no effect.
    if (options.kind == 2) fillKind2(r, memory, options.oldError);
    else fillKind3(r, memory);
    simSealMemory(memory);
}
