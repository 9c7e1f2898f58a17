// The simulated module's memory: deterministic from the seed, rings that read back in
// time order from their next slot, counters that agree, and seals that hold after edits.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "sim/sim_module.h"

namespace {

// Options not set here keep their defaults, so two calls with the same arguments fill from the
// same settings.
SimMemory memoryFor(int kind, std::uint32_t seed, bool oldError = false) {
    SimOptions o;
    o.kind = kind;
    o.seed = seed;
    o.oldError = oldError;
    SimMemory m;
    simFillMemory(m, o);
    return m;
}

// The bytes widen to int before the shifts, so the top byte moved up by 16 still fits: 01 86 A0
// gives 0x0186A0, which is 100000.
std::uint32_t big24(const std::uint8_t* p) { return (p[0] << 16) | (p[1] << 8) | p[2]; }
// Only the last byte needs the cast. Shifted by 24 as an int, a value of 0x80 or more would run
// into the sign bit.
std::uint32_t little32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// What one pass over a ring found. Empty slots leave no trace in it, so filled == slots means the
// ring has been written all the way round.
struct RingWalk {
    int filled = 0;
    bool inOrder = true;  // newest first, the counters never rise
    std::set<int> codes;  // first bytes of the filled slots
    // Stays 0 when no slot is filled, so a check that newest is at most the total says nothing
    // about an empty ring.
    std::uint32_t newest = 0;
};

// Newest first from (next - 1), wrapping below the first slot to the last.
template <typename Counter, typename Empty>
RingWalk walkRing(const std::uint8_t* block, int first, int slots, int next, int recordBytes, Counter counter,
                  Empty empty) {
    RingWalk w;
    // The largest value, so the first filled slot can't fail the order check.
    std::uint32_t previous = UINT32_MAX;
    for (int k = 1; k <= slots; ++k) {
        // The inner % can be negative, so slots is added before the second one. With first 100,
        // slots 155 and next 100, k = 1 gives -1, then 154, then slot 254; k = 155 gives 0 and so
        // slot 100, the next slot itself, which holds the oldest record of a full ring.
        int slot = first + ((next - first - k) % slots + slots) % slots;
        const std::uint8_t* rec = block + slot * recordBytes;
        // An empty slot is skipped and doesn't end the walk, so the order is also compared across
        // gaps.
        if (empty(rec)) continue;
        std::uint32_t c = counter(rec);
        if (w.filled == 0) w.newest = c;
        // Equal counters pass: two records may carry the same time.
        if (c > previous) w.inOrder = false;
        previous = c;
        ++w.filled;
        w.codes.insert(rec[0]);
    }
    return w;
}

// Both kind 2 rings lie in one block of 8-byte records, so first and next are slot numbers of the
// whole block and don't start again at 0 for the second ring. The counter is in bytes 1 to 3, high
// byte first, and a counter of 0 marks an empty slot.
RingWalk kind2Ring(const SimMemory& m, int first, int slots, int next) {
    return walkRing(
        m.records, first, slots, next, 8, [](const std::uint8_t* r) { return big24(r + 1); },
        [](const std::uint8_t* r) { return big24(r + 1) == 0; });
}

// 510 records of 16 bytes take up bytes 0 to 8159, and the next slot is read low byte first from
// the trailer behind them. Emptiness is judged by byte 1, because 0 in byte 0 is a code that
// filled records use too.
RingWalk historyRing(const SimMemory& m) {
    int next = m.history[8186] | (m.history[8187] << 8);
    return walkRing(
        m.history, 0, 510, next, 16, [](const std::uint8_t* r) { return little32(r + 6); },
        [](const std::uint8_t* r) { return r[1] == 0; });
}

}  // namespace

TEST(SimMemory, DeterministicFromTheSeed) {
    for (int kind : {2, 3}) {
        SimMemory a = memoryFor(kind, 42), b = memoryFor(kind, 42), c = memoryFor(kind, 43);
        // Compares the whole struct byte by byte, so a difference in any of its areas counts,
        // whichever kind is filled.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << kind;
        EXPECT_NE(std::memcmp(&a, &c, sizeof a), 0) << kind;
    }
}

TEST(SimMemory, Kind2RingsCountersAndReadings) {
    // Gathered over all seeds: one memory shows each ring either full or partly filled, so only
    // the whole run can prove that both happen.
    bool errorWrapped = false, errorPartial = false, startWrapped = false, startPartial = false;
    std::set<int> startStates;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SimMemory m = memoryFor(2, seed);
        SCOPED_TRACE(seed);
        EXPECT_EQ(m.records[2044], 0);
        int nextStart = m.records[2045], nextError = m.records[2046];
        // 100 to 254 are the 155 slots behind the 100 error slots, and 254 still fits the single
        // byte. The ring walk folds a wrong number back into the ring without complaint, so the
        // range has to be checked here first.
        ASSERT_GE(nextStart, 100);
        ASSERT_LE(nextStart, 254);
        ASSERT_LE(nextError, 99);

        // A 24-bit counter across two words: the low byte of the first is the high part. Words
        // 0x0001 and 0x86A0 give 0x0186A0, or 100000.
        std::uint32_t total = ((m.words[56] & 0xFF) << 16) | m.words[57];
        std::uint32_t flame = ((m.words[58] & 0xFF) << 16) | m.words[59];
        EXPECT_GT(flame, 0u);
        EXPECT_LT(flame, total);
        EXPECT_LT(m.words[62], 14);
        EXPECT_GT(m.words[60], 0);

        RingWalk errors = kind2Ring(m, 0, 100, nextError);
        RingWalk starts = kind2Ring(m, 100, 155, nextStart);
        EXPECT_TRUE(errors.inOrder);
        EXPECT_TRUE(starts.inOrder);
        EXPECT_GT(errors.filled, 0);
        // No record may be later than the module's own running total.
        EXPECT_LE(errors.newest, total);
        EXPECT_LE(starts.newest, total);
        for (int code : errors.codes) EXPECT_NE(code >> 4, 0) << "error records carry an error code";
        // The state of a start record is the low half of its first byte; error records keep their
        // code in the high half.
        for (int code : starts.codes) startStates.insert(code & 0xF);
        (errors.filled == 100 ? errorWrapped : errorPartial) = true;
        (starts.filled == 155 ? startWrapped : startPartial) = true;

        // Readings of the moment: a 12 V or a 24 V supply, coolant in the normal range.
        EXPECT_TRUE((m.header[3] >= 94 && m.header[3] <= 114) || (m.header[3] >= 188 && m.header[3] <= 226));
        EXPECT_GE(m.header[2], 164);  // at or above 0 degrees on the standard table
    }
    EXPECT_TRUE(errorWrapped && errorPartial && startWrapped && startPartial);
    // 30 seeds together must bring up each of these five start states; other states are neither
    // required nor refused.
    EXPECT_TRUE(startStates.count(0) && startStates.count(8) && startStates.count(9) && startStates.count(10) &&
                startStates.count(11));
}

TEST(SimMemory, OldErrorModuleHasNoStartRing) {
    SimMemory m = memoryFor(2, 5, true);
    EXPECT_EQ(m.records[2045], 0);
    // Bytes 800 to 2039 are slots 100 to 254 at 8 bytes each, the whole start ring. ASSERT stops
    // at the first byte that isn't 0, where EXPECT could report over a thousand.
    for (int i = 800; i < 2040; ++i) ASSERT_EQ(m.records[i], 0) << i;
    EXPECT_GT(kind2Ring(m, 0, 100, m.records[2046]).filled, 0);
}

TEST(SimMemory, Kind3HistoryRingAndTrailer) {
    bool wrapped = false, partial = false;
    std::set<int> codes;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SimMemory m = memoryFor(3, seed);
        SCOPED_TRACE(seed);
        // The same two bytes that historyRing reads, checked here before the walk, which would
        // fold a number of 510 or more back into range.
        int next = m.history[8186] | (m.history[8187] << 8);
        ASSERT_LT(next, 510);
        // Three 32-bit counters stand side by side in the trailer, low byte first, and must keep
        // the order flame < total < power.
        std::uint32_t flame = little32(m.history + 8172), total = little32(m.history + 8176),
                      power = little32(m.history + 8180);
        EXPECT_GT(flame, 0u);
        EXPECT_LT(flame, total);
        EXPECT_LT(total, power);
        EXPECT_GT(m.history[8184] | (m.history[8185] << 8), 0);

        RingWalk ring = historyRing(m);
        EXPECT_TRUE(ring.inOrder);
        EXPECT_LE(ring.newest, total);
        codes.insert(ring.codes.begin(), ring.codes.end());
        (ring.filled == 510 ? wrapped : partial) = true;
        // Goes through the slots as they are stored: what follows holds for each record by itself,
        // so neither the next slot nor the age matters.
        for (int s = 0; s < 510; ++s) {
            const std::uint8_t* r = m.history + 16 * s;
            if (r[1] == 0) continue;
            EXPECT_GE(little32(r + 2), little32(r + 6)) << "power hours cover total hours";
            EXPECT_GE(r[1], 100);
            EXPECT_LE(r[1], 110);
        }
        // Model and supply voltage from the type reply agree with the voltage counts.
        bool twelveVolt = (m.typeReply[3] & 0x20) != 0;
        // 150 lies between the counts that the kind 2 test accepts for the two supplies, 94 to 114
        // and 188 to 226.
        EXPECT_EQ(m.header[3] < 150, twelveVolt);
    }
    EXPECT_TRUE(wrapped && partial);
    for (int code : {0, 100, 101, 102, 103, 104}) EXPECT_TRUE(codes.count(code)) << code;
    // Besides the fixed codes above, at least one code from 1 to 99 must turn up in some seed's
    // ring.
    EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [](int c) { return c >= 1 && c <= 99; }));
}

TEST(SimMemory, SealAfterEditsRestoresEveryCheck) {
    // One edit in each of the four areas, so that every check value has to be worked out again.
    SimMemory m = memoryFor(2, 9);
    m.header[0] = 0xAA;
    m.words[10] = 0x1234;
    m.records[8] = 0x57;
    m.history[100] = 0x99;
    simSealMemory(m);
    // The header and the records each add up to 0 modulo 256. With 0xAA in the first byte, the
    // others must come to 0x56, as 0xAA + 0x56 = 0x100.
    std::uint8_t sum = 0;
    for (std::uint8_t b : m.header) sum = static_cast<std::uint8_t>(sum + b);
    EXPECT_EQ(sum, 0);
    sum = 0;
    for (std::uint8_t b : m.records) sum = static_cast<std::uint8_t>(sum + b);
    EXPECT_EQ(sum, 0);
    // The words are summed as 16-bit values, so this sum wraps at 65536.
    std::uint16_t words = 0;
    for (std::uint16_t w : m.words) words = static_cast<std::uint16_t>(words + w);
    EXPECT_EQ(words, 0);
    // The CRC covers bytes 0 to 8199 and is stored right behind them, low byte first.
    std::uint16_t crc = simCrc16Arc(m.history, 8200);
    EXPECT_EQ(m.history[8200], crc & 0xFF);
    EXPECT_EQ(m.history[8201], crc >> 8);
    // Sealing must change the check values and leave the edits alone; filling the memory afresh
    // would pass the sums but fail here.
    EXPECT_EQ(m.header[0], 0xAA);
    EXPECT_EQ(m.records[8], 0x57);
}
