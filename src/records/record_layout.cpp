// Reading the decoded images field by field and walking their rings.
#include "records/record_layout.h"

namespace {

// Decodes raw blocks into plain structs: bytes for the records and the history trailer, 32-bit
// words for the kind 2 totals. The ring readers first list the slot numbers newest first, then
// decode each slot and drop those marked empty. The history reader takes its next slot from its
// own block, while the kind 2 reader is handed ring and next slot by its caller. No length is
// passed or checked, so callers must supply complete blocks.
constexpr std::uint32_t WordMask = 0xFFFF;
constexpr int WordTotalHigh = 56, WordTotalLow = 57, WordFlameHigh = 58, WordFlameLow = 59, WordCycles = 60,
              WordCount = 61;

unsigned word(const std::uint32_t* words, int n) { return words[n] & WordMask; }

}  // namespace

std::uint32_t littleEndian(const std::uint8_t* at, int width) {
    std::uint32_t value = 0;
    // Runs from the highest byte down, so bytes 34 12 (hex) with width 2 give 0x12, then 0x1234. A
    // width above 4 would shift the top bytes out of the result.
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

std::vector<int> ringSlotsNewestFirst(Ring ring, int next) {
    if (next < ring.first || next > ring.last) next = ring.first;
    const int size = ring.last - ring.first + 1;
    std::vector<int> slots;
    slots.reserve(static_cast<std::size_t>(size));
    int slot = next - 1;
    for (int i = 0; i < size; ++i) {
        // Wrapping before the push lets next equal to ring.first start at ring.last: in ring 0 to
        // 99, next 0 gives 99 down to 0, and next 3 gives 2, 1, 0, 99 down to 3.
        if (slot < ring.first) slot = ring.last;
        slots.push_back(slot);
        --slot;
    }
    return slots;
}

Kind2Record kind2RecordAt(const std::uint8_t* recordBlock, int slot) {
    const std::uint8_t* r = recordBlock + slot * Kind2RecordBytes;
    Kind2Record record{};
    record.errorCode = r[0] >> 4;
    record.stateCode = r[0] & 0x0F;
    record.hoursCount = (std::uint32_t{r[1]} << 16) | (std::uint32_t{r[2]} << 8) | r[3];
    record.reading = r[4];
    record.secondTemperature = r[5];
    record.coolant = r[6];
    record.volts = r[7];
    return record;
}

HistoryRecord historyRecordAt(const std::uint8_t* historyBlock, int slot) {
    const std::uint8_t* r = historyBlock + slot * HistoryRecordBytes;
    HistoryRecord record{};
    record.code = r[0];
    record.state = r[1];
    record.powerCount = littleEndian(r + 2, 4);
    record.totalCount = littleEndian(r + 6, 4);
    record.flame = r[10];
    record.secondTemperature = r[11];
    record.coolant = r[12];
    record.firstVolts = r[13];
    record.secondVolts = r[14];
    record.extra = r[15];
    return record;
}

std::vector<Kind2Record> kind2RecordsNewestFirst(const std::uint8_t* recordBlock, Ring ring, int next) {
    std::vector<Kind2Record> records;
    for (int slot : ringSlotsNewestFirst(ring, next)) {
        Kind2Record record = kind2RecordAt(recordBlock, slot);
        // An empty slot is passed over without ending the walk, so older records behind a gap are
        // still found.
        if (record.hoursCount != 0) records.push_back(record);
    }
    return records;
}

std::vector<HistoryRecord> historyRecordsNewestFirst(const std::uint8_t* historyBlock) {
    std::vector<HistoryRecord> records;
    int next = static_cast<int>(littleEndian(historyBlock + HistoryNextAt, 2));
    for (int slot : ringSlotsNewestFirst(HistoryRing, next)) {
        HistoryRecord record = historyRecordAt(historyBlock, slot);
        if (record.state != 0) records.push_back(record);
    }
    return records;
}

Kind2Totals kind2TotalsFrom(const std::uint32_t* words) {
    Kind2Totals totals{};
    unsigned totalHigh = word(words, WordTotalHigh);
    totals.word61 = word(words, WordCount);
    totals.cycles = word(words, WordCycles);
    totals.flameCount = ((word(words, WordFlameHigh) & 0xFF) << 16) | word(words, WordFlameLow);
    totals.totalCount = ((totalHigh & 0xFF) << 16) | word(words, WordTotalLow);
    // The high word is shared: 0xA512 gives error code 10 and state code 5, leaving 0x12 as the
    // top byte of the total.
    totals.errorCode = (totalHigh >> 12) & 0x0F;
    totals.stateCode = (totalHigh >> 8) & 0x0F;
    return totals;
}

HistoryTrailer historyTrailerFrom(const std::uint8_t* historyBlock) {
    HistoryTrailer trailer{};
    trailer.count = littleEndian(historyBlock + HistoryCountAt, 3);
    trailer.flameCount = littleEndian(historyBlock + HistoryFlameAt, 4);
    trailer.totalCount = littleEndian(historyBlock + HistoryTotalAt, 4);
    trailer.powerCount = littleEndian(historyBlock + HistoryPowerAt, 4);
    trailer.cycles = littleEndian(historyBlock + HistoryCyclesAt, 2);
    // Kept as stored, even outside the ring; only ringSlotsNewestFirst corrects it.
    trailer.next = littleEndian(historyBlock + HistoryNextAt, 2);
    return trailer;
}
