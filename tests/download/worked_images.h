// Image builders for the download tests: records and little-endian counters placed in
// the decoded images, and the worked examples' image contents. They fill the images of
// the program state and of the line writers' contents alike.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "records/record_layout.h"

inline void putLittle(std::uint8_t* at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <class Images>
inline void putRecord(Images& ps, int slot, std::initializer_list<int> bytes) {
    int i = 0;
    for (int b : bytes) ps.RecordBlock[slot * Kind2RecordBytes + i++] = static_cast<std::uint8_t>(b);
}

// Words 56-61 and header bytes of the worked kind 2 summary line.
template <class Images>
inline void setKind2SummaryExample(Images& ps) {
    const std::uint32_t words[] = {0x1102, 0x3456, 0x0001, 0x2345, 1234, 3};
    for (int i = 0; i < 6; ++i) ps.WordBlock[56 + i] = words[i];
    const std::uint8_t header[] = {150, 128, 190, 192};
    std::memcpy(ps.HeaderBlock, header, 4);
}

// The trailer, header bytes and type values of the worked history summary line.
template <class Images>
inline void setHistorySummaryExample(Images& ps) {
    std::uint8_t* h = ps.HistoryBlock;
    putLittle(h + HistoryCountAt, 123456, 3);
    putLittle(h + HistoryCyclesAt, 321, 2);
    putLittle(h + HistoryFlameAt, 344865, 4);
    putLittle(h + HistoryTotalAt, 660020, 4);
    putLittle(h + HistoryPowerAt, 74565, 4);
    const std::uint8_t header[] = {150, 120, 140, 192};
    std::memcpy(ps.HeaderBlock, header, 4);
    ps.typeCode = 3;
    ps.firmwareVersion = 258;
    ps.modelBits = 0x2C;
}
