// The lines of the download files, checked against the worked examples.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "records/line_writers.h"
#include "records/record_layout.h"
#include "tests/download/worked_images.h"
#include "tests/support/temp_folder.h"

namespace {

// What a line writer puts on disk.
std::string bytesWritten(const std::function<void(TextWriter&)>& write) {
    TempFolder folder;
    TextWriter out;
    // EXPECT_ rather than ASSERT_, since gtest's fatal assertions need a function that returns
    // void and this one returns the bytes.
    EXPECT_TRUE(openAtomicWriter(out, "LINES"));
    write(out);
    // The file is read back after the commit, so the string holds what a finished write leaves
    // under the name LINES.
    EXPECT_TRUE(commitWriter(out));
    return readFileBytes("LINES");
}

void setKind2Example(DownloadContents& ps, int coolantMode) {
    setKind2SummaryExample(ps);
    // Set after the example is loaded, so the mode under test holds whatever the example itself
    // puts there.
    ps.coolantMode = coolantMode;
}


TEST(LineWriters, Kind2SummaryLineWorkedExampleInBothCoolantModes) {
    struct Case {
        int mode;
        const char* line;
    };
    // Modes 0 and 6 give the same line; mode 4 changes the ninth field, the coolant temperature,
    // from 31.8 to 79.9 and nothing else.
    const Case cases[] = {{6, "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n"},
                          {0, "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n"},
                          {4, "3,1234,41.425,80.261,1,1,150,-22.2,79.9,24.0\r\n"}};
    for (const Case& c : cases) {
        auto ps = std::make_unique<DownloadContents>();
        setKind2Example(*ps, c.mode);
        SummaryHours hours;
        EXPECT_EQ(bytesWritten([&](TextWriter& out) { hours = writeSummaryLine(*ps, out); }), c.line) << c.mode;
        // The returned hours are the raw counts at 1800 to the hour, not the rounded text: 144470
        // / 1800 is 80.26111..., which the line shows as 80.261.
        EXPECT_DOUBLE_EQ(hours.flameHours, 74565.0 / 1800.0);
        EXPECT_DOUBLE_EQ(hours.totalHours, 144470.0 / 1800.0);
    }
}

TEST(LineWriters, Kind2RecordLinesNewestFirstInEachRing) {
    auto ps = std::make_unique<DownloadContents>();
    ps->coolantMode = 6;
    // The first byte, 0x31, is error 3 and state 1. The next three, most significant first, make
    // 0x001234 = 4660, and 4660 / 1800 gives 2.589 hours. The last four become 87, -22.2, -0.2 and
    // 24.0.
    putRecord(*ps, 0, {0x31, 0x00, 0x12, 0x34, 0x57, 0x80, 0xA4, 0xC0});
    putRecord(*ps, 99, {0x21, 0x00, 0x00, 0x01, 0, 0, 0, 0});
    putRecord(*ps, 98, {0x21, 0x00, 0x00, 0x00, 9, 9, 9, 9});  // empty slot
    putRecord(*ps, 100, {0x08, 0xFF, 0xFF, 0xFF, 10, 128, 164, 192});
    putRecord(*ps, 254, {0x09, 0x00, 0x00, 0x02, 10, 128, 164, 192});
    putRecord(*ps, 150, {0x0A, 0x00, 0x00, 0x03, 10, 128, 164, 192});  // a start slot: .OLD reads it
    // With 1 and 101 as next slots the walks begin at slots 0 and 100, then wrap to the last slots
    // of their rings, 99 and 254.
    ps->RecordBlock[RecordNextErrorAt] = 1;
    ps->RecordBlock[RecordNextStartAt] = 101;
    int lines = 0;
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { lines = writeErrorRecords(*ps, out); }),
              " , , ,2.589,3,1,87,-22.2,-0.2,24.0\r\n"
              " , , ,0.001,2,1,0,-273.2,-195.0,0.0\r\n");
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { lines = writeStartRecords(*ps, out); }),
              " , , ,9320.675,0,8,10,-22.2,-0.2,24.0\r\n"
              " , , ,0.001,0,9,10,-22.2,-0.2,24.0\r\n"
              " , , ,0.002,0,10,10,-22.2,-0.2,24.0\r\n");
    EXPECT_EQ(lines, 3);
    // The old error walk takes all 255 slots: from slot 0 on at 254, down through the
    // start slots, then the error slots above the next one.
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { lines = writeOldErrorRecords(*ps, out); }),
              " , , ,2.589,3,1,87,-22.2,-0.2,24.0\r\n"
              " , , ,0.001,0,9,10,-22.2,-0.2,24.0\r\n"
              " , , ,0.002,0,10,10,-22.2,-0.2,24.0\r\n"
              " , , ,9320.675,0,8,10,-22.2,-0.2,24.0\r\n"
              " , , ,0.001,2,1,0,-273.2,-195.0,0.0\r\n");
    EXPECT_EQ(lines, 5);
    // Mode 4 turns the same coolant byte, 164, from -0.2 into 58.6. The 36 characters compared
    // below are the whole first line with its CR LF.
    ps->coolantMode = 4;
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { writeErrorRecords(*ps, out); }).substr(0, 36),
              " , , ,2.589,3,1,87,-22.2,58.6,24.0\r\n");
}

TEST(LineWriters, HistorySummaryAndRecordLinesWorkedExamples) {
    auto ps = std::make_unique<DownloadContents>();
    setHistorySummaryExample(*ps);
    ps->coolantMode = 4;  // history files never use the alternate formula
    SummaryHours hours;
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { hours = writeHistorySummary(*ps, out); }),
              "123456,321,9.579583,18.333889,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,2C\r\n");
    // History counters run at 36000 to the hour, twenty times as fine as kind 2, which is why
    // these lines carry six decimals: 344865 / 36000 = 9.579583.
    EXPECT_DOUBLE_EQ(hours.flameHours, 344865.0 / 36000.0);
    EXPECT_DOUBLE_EQ(hours.totalHours, 660020.0 / 36000.0);

    std::uint8_t* h = ps->HistoryBlock;
    // Bytes 2-5 and 6-9 are counters, least significant byte first: 0x00012345 = 74565 gives
    // 2.071250 hours and 0x00054321 = 344865 gives 9.579583.
    const std::uint8_t example[16] = {101,  107,  0x45, 0x23, 0x01, 0x00, 0x21, 0x43,
                                      0x05, 0x00, 150,  120,  140,  192,  190,  3};
    std::memcpy(h + 16 * 1, example, 16);
    // A zero second byte alone marks the slot as empty; the other bytes are nonzero to show that
    // they do not count.
    const std::uint8_t emptyState[16] = {5, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(h + 16 * 0, emptyState, 16);
    const std::uint8_t last[16] = {102, 110, 0xA0, 0x8C, 0x00, 0x00, 0x40, 0x19, 0x01, 0x00, 0, 76, 255, 0, 255, 0};
    std::memcpy(h + 16 * 509, last, 16);
    // Next slot 2 starts the walk at slot 1, passes over the empty slot 0 and wraps to slot 509,
    // hence the order of the two lines below.
    putLittle(h + HistoryNextAt, 2, 2);
    int lines = 0;
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { lines = writeHistoryRecords(*ps, out); }),
              " , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.071250\r\n"
              " , , ,2.000000,102,110,000,50.0,+255.0,0.0,31.8,0,1.000000\r\n");
    EXPECT_EQ(lines, 2);
}

TEST(LineWriters, HeaderLinesKeepTheirPlacesWhenEmpty) {
    auto ps = std::make_unique<DownloadContents>();
    ps->ownerName = "SMITH J";
    ps->downloadDate = "03/07/08";
    // The heater serial is left unset, so its line, the third, comes out empty and the module
    // serial stays on the fourth.
    ps->moduleSerialEntry = "C123456789";
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { writeFileHeader(*ps, out); }),
              "SMITH J\r\n03/07/08\r\n\r\nC123456789\r\n");
    ps->ownerName = "%s%n";  // outside text is never a format
    ps->downloadDate = "";
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { writeFileHeader(*ps, out); }), "%s%n\r\n\r\n\r\nC123456789\r\n");
}

// Whatever a value holds, the header stays four lines: a CR or LF inside one is a blank.
TEST(LineWriters, HeaderValuesNeverSpanTwoLines) {
    auto ps = std::make_unique<DownloadContents>();
    ps->ownerName = "SMITH\nJ";
    ps->downloadDate = "03/07/08\r";
    // CR and LF are replaced one by one, so this pair leaves two blanks, not one.
    ps->heaterSerialEntry = "H\r\n1";
    ps->moduleSerialEntry = "C12345";
    EXPECT_EQ(bytesWritten([&](TextWriter& out) { writeFileHeader(*ps, out); }),
              "SMITH J\r\n03/07/08 \r\nH  1\r\nC12345\r\n");
}

}  // namespace
