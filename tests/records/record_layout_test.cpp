// Reading the rings of the decoded images newest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "records/record_layout.h"

namespace {

// Checks the order in which ring slots are read and how the raw bytes and words of an image become
// fields. The walk is tested first on slot numbers alone, then through the two record readers,
// which start just before the next slot and pass over empty ones. Kind 2 slots are 8 bytes with
// the counter's most significant byte first; history slots are 16 bytes with the least significant
// byte first. The images are built by hand in zeroed blocks, so a slot that is not filled counts
// as empty.
void expectEverySlotOnce(const std::vector<int>& slots, Ring ring) {
    // A wrong size leaves this helper but not the calling test. With the right size, the sorted
    // comparison below shows that no slot is missing or repeated.
    ASSERT_EQ(static_cast<int>(slots.size()), ring.last - ring.first + 1);
    std::vector<int> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < static_cast<int>(sorted.size()); ++i) EXPECT_EQ(sorted[i], ring.first + i);
}

TEST(RecordLayout, RingWalksStartBeforeTheNextSlotAndWrap) {
    struct Case {
        Ring ring;
        int next;
        std::vector<int> firstSlots;
    };
    // The next slot is the one to be written next, so the newest record lies just before it: with
    // 3 the walk is 2, 1, 0 and then wraps to 99. When the next slot is the ring's first, as 100
    // is for the start ring, the walk begins at the last, 254.
    const Case cases[] = {
        {ErrorRing, 3, {2, 1, 0, 99, 98}},
        {ErrorRing, 0, {99, 98, 97}},
        {ErrorRing, 99, {98, 97}},
        {StartRing, 100, {254, 253}},
        {StartRing, 101, {100, 254, 253}},
        {StartRing, 254, {253, 252}},
        {HistoryRing, 1, {0, 509, 508}},
        {OldErrorRing, 1, {0, 254, 253}},
        // A next slot outside its ring: the walk starts at the ring's last slot.
        {ErrorRing, 150, {99, 98}},
        {ErrorRing, -1, {99, 98}},
        {StartRing, 0, {254, 253}},
        {StartRing, 99, {254, 253}},
        {StartRing, 255, {254, 253}},
        {HistoryRing, 510, {509, 508}},
        {HistoryRing, 65535, {509, 508}},
        {OldErrorRing, 255, {254, 253}},
    };
    for (const Case& c : cases) {
        std::vector<int> slots = ringSlotsNewestFirst(c.ring, c.next);
        expectEverySlotOnce(slots, c.ring);
        // The table lists just the head of each walk; the helper has already accounted for the
        // remaining slots.
        for (std::size_t i = 0; i < c.firstSlots.size(); ++i)
            EXPECT_EQ(slots[i], c.firstSlots[i]) << c.ring.first << "-" << c.ring.last << " next " << c.next;
    }
}

TEST(RecordLayout, Kind2RecordsPassOverZeroCounters) {
    // 2048 bytes are 256 slots of 8, enough for the error ring's slots 0 to 99 used here.
    std::vector<std::uint8_t> block(2048, 0);
    auto put = [&](int slot, std::initializer_list<int> bytes) {
        int i = 0;
        for (int b : bytes) block[static_cast<std::size_t>(slot * 8 + i++)] = static_cast<std::uint8_t>(b);
    };
    // Error code in the high half of the first byte, state in the low half, then a three-byte
    // counter, 0x001234, and four readings.
    put(5, {0x31, 0x00, 0x12, 0x34, 0x57, 0x80, 0xA4, 0xC0});
    put(4, {0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});  // zero counter: empty whatever else it holds
    put(3, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00});  // counter 1: not empty
    put(99, {0x20, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
    // Next slot 6 makes the walk 5, 4, 3 and on down to 0, then 99. Slot 4 has a zero counter, so
    // the records are those of slots 5, 3 and 99, in that order.
    std::vector<Kind2Record> records = kind2RecordsNewestFirst(block.data(), ErrorRing, 6);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].hoursCount, 0x1234u);
    EXPECT_EQ(records[0].errorCode, 3u);
    EXPECT_EQ(records[0].stateCode, 1u);
    EXPECT_EQ(records[0].reading, 0x57u);
    EXPECT_EQ(records[0].secondTemperature, 0x80u);
    EXPECT_EQ(records[0].coolant, 0xA4u);
    EXPECT_EQ(records[0].volts, 0xC0u);
    EXPECT_EQ(records[1].hoursCount, 1u);
    EXPECT_EQ(records[2].hoursCount, 0xFFFFFFu);
    EXPECT_EQ(records[2].errorCode, 2u);
}

TEST(RecordLayout, HistoryRecordsPassOverStateZeroAndTheTrailerReadsLittleEndian) {
    // 510 slots of 16 bytes take 8160 of the 8202, which leaves 42 bytes after the ring.
    std::vector<std::uint8_t> block(8202, 0);
    std::uint8_t record[16] = {101, 107, 0x45, 0x23, 0x01, 0x00, 0x21, 0x43, 0x05, 0x00, 150, 120, 140, 192, 190, 3};
    std::memcpy(block.data() + 16 * 509, record, 16);
    // The second byte is the state, and its zero makes the slot empty although every other byte is
    // set.
    std::uint8_t empty[16] = {7, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    std::memcpy(block.data() + 16 * 0, empty, 16);
    // Next slot 1 starts the walk at the empty slot 0; the one record found is then in slot 509,
    // after the wrap.
    block[HistoryNextAt] = 1;
    block[HistoryNextAt + 1] = 0;
    // 0x40, 0xE2, 0x01 read from the low end is 0x01E240 = 123456, and 0x41, 0x01 is 0x0141 = 321.
    block[HistoryCountAt] = 0x40;
    block[HistoryCountAt + 1] = 0xE2;
    block[HistoryCountAt + 2] = 0x01;
    block[HistoryCyclesAt] = 0x41;
    block[HistoryCyclesAt + 1] = 0x01;
    // All bits set shows that the power count is read as unsigned: a signed value would be -1.
    for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(HistoryPowerAt + i)] = 0xFF;
    std::vector<HistoryRecord> records = historyRecordsNewestFirst(block.data());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].powerCount, 74565u);
    EXPECT_EQ(records[0].totalCount, 344865u);
    EXPECT_EQ(records[0].extra, 3u);
    HistoryTrailer t = historyTrailerFrom(block.data());
    EXPECT_EQ(t.count, 123456u);
    EXPECT_EQ(t.cycles, 321u);
    EXPECT_EQ(t.powerCount, 0xFFFFFFFFu);
    EXPECT_EQ(t.next, 1u);
}

TEST(RecordLayout, Kind2TotalsTakeTheBitsOfTheirWords) {
    std::uint32_t words[74] = {};
    // Word 56 holds the error code in bits 12-15 (0xF), the state in bits 8-11 (0x3) and the top
    // byte of the total counter in bits 0-7 (0xAB). Word 57 supplies the lower 16 bits, making
    // 0xABFFFF.
    words[56] = 0xF3AB;
    words[57] = 0xFFFF;
    words[58] = 0xFF12;  // bits 8-15 are not part of the counter
    words[59] = 0x0001;
    words[60] = 65535;
    words[61] = 7;
    Kind2Totals t = kind2TotalsFrom(words);
    EXPECT_EQ(t.errorCode, 15u);
    EXPECT_EQ(t.stateCode, 3u);
    EXPECT_EQ(t.totalCount, 0xABFFFFu);
    EXPECT_EQ(t.flameCount, 0x120001u);
    EXPECT_EQ(t.cycles, 65535u);
    EXPECT_EQ(t.word61, 7u);
}

}  // namespace
