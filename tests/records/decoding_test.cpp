// Fields, numbers, hours texts and the column texts of the three layouts.
#include <gtest/gtest.h>

#include <cmath>

#include "records/decoding.h"

namespace {

// Builds a table as the parser expects it: line numbers start at 1, so slot 0 holds an empty
// string that lineCount leaves out, and each text ends in a line feed.
LineTable tableOf(std::initializer_list<const char*> lines) {
    LineTable t;
    t.lines.assign(1, "");
    for (const char* l : lines) {
        t.lines.push_back(std::string(l) + "\n");
        ++t.lineCount;
    }
    return t;
}

TEST(Decoding, HoursTexts) {
    struct Case {
        const char* field;
        const char* text;
    };
    // The hours become tenths of a second, 36000 to the hour, and are then split. 2.589 gives
    // 93204: 2 hours take 72000, 35 minutes 21000, and 204 remain as 20.4 seconds. For the wrapped
    // case, 119305 gives 4294980000, less 2^32 leaves 12704 tenths, or 0:21:10.4. Text without a
    // finite number counts as zero.
    const Case cases[] = {
        {"1.5", "1:30:00.0"},
        {"9.75", "9:45:00.0"},
        {"0.01", "0:00:36.0"},
        {"0.000", "0:00:00.0"},
        {"0.25", "0:15:00.0"},
        {"123.5", "123:30:00.0"},
        {"2.589", "2:35:20.4"},
        {"9.579583", "9:34:46.4"},  // 344864.988 tenths: cut, not rounded
        {"0.0000277", "0:00:00.0"},
        {"0.000055", "0:00:00.1"},  // 0.997 and 1.98 tenths
        {"", "0:00:00.0"},
        {" ", "0:00:00.0"},
        {"  2.5x", "2:30:00.0"},
        {"abc", "0:00:00.0"},
        {"1e999", "0:00:00.0"},
        {"nan", "0:00:00.0"},
        // The tenths are an unsigned 32-bit count: past 2^31 still right, past 2^32 wrapped.
        {"100000", "100000:00:00.0"},
        {"119305", "0:21:10.4"},
        {"-1", "119303:38:49.6"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatHours(c.field), c.text) << c.field;
}

TEST(Decoding, RoundingHalfAwayFromZero) {
    EXPECT_EQ(roundHalfAway(2.5), 3.0);
    EXPECT_EQ(roundHalfAway(2.49), 2.0);
    EXPECT_EQ(roundHalfAway(-2.5), -3.0);
    EXPECT_EQ(roundHalfAway(-2.49), -2.0);
    EXPECT_EQ(roundHalfAway(-12.5), -13.0);
    // Comparing with 0.0 would not do, since -0.0 equals it; the sign bit has to be looked at.
    EXPECT_FALSE(std::signbit(roundHalfAway(-0.2)));  // shown as 0, never -0
}

TEST(Decoding, NumbersAndFields) {
    // Empty fields are dropped, so a run of commas counts as one separator, while a field holding
    // only a blank is kept. That is why the record lines in these tests begin with " , , ,": the
    // blanks hold the first three positions, and without them each later field would move forward.
    EXPECT_EQ(splitFields(",,12,,, 3 ,x,\n"), (std::vector<std::string>{"12", " 3 ", "x"}));
    EXPECT_EQ(splitFields(" , , ,1.5,3\r\n"), (std::vector<std::string>{" ", " ", " ", "1.5", "3"}));
    EXPECT_TRUE(splitFields(",,,\n").empty());
    EXPECT_DOUBLE_EQ(readNumber("  -04.9"), -4.9);
    EXPECT_DOUBLE_EQ(readNumber("+150.2"), 150.2);
    // Numbers are read as far as they make sense and the rest is ignored; an exponent sign without
    // digits, as in the next case, is not part of the number.
    EXPECT_DOUBLE_EQ(readNumber("1.5e2x"), 150.0);
    EXPECT_DOUBLE_EQ(readNumber("1.5e"), 1.5);
    EXPECT_DOUBLE_EQ(readNumber("-"), 0.0);
    EXPECT_EQ(readInteger(" 107"), 107);
    // The fraction is cut towards zero, not rounded.
    EXPECT_EQ(readInteger("-3.9"), -3);
    EXPECT_EQ(readInteger("x1"), 0);
    // A value too large for an int stops at its maximum instead of wrapping.
    EXPECT_EQ(readInteger("99999999999999999999"), 2147483647);
}

TEST(Decoding, RecordValues) {
    // Counting fields from 0, the hours are field 3, the code 4, the state 5, the coolant
    // temperature 8 and the voltage 9.
    RecordValues cold = splitRecordLine(" , , ,1.0,130,9,0,0,-12.5,24.0\n", FileKind::Error);
    EXPECT_EQ(cold.code, 2);  // 130 keeps its low five bits
    EXPECT_EQ(cold.state, 9);
    EXPECT_EQ(cold.celsius, -13.0);
    // Fahrenheit comes from the Celsius value already rounded: -13 gives 8.6, shown as 9. From the
    // raw -12.5 it would be 9.5 and round to 10.
    EXPECT_EQ(cold.fahrenheit, 9.0);
    EXPECT_EQ(cold.switchClass, SwitchClass::SwitchedOff);
    EXPECT_EQ(cold.powerHours, "");  // kind 2 lines have no fields 10 and 12

    // The three fields after the voltage are what a history line adds: field 10 is the second
    // voltage and field 12 the power hours.
    RecordValues hot = splitRecordLine(" , , ,1.0,000,000,150,62.3,+85.0,24.0,23.7,3,2.5\n", FileKind::History);
    EXPECT_EQ(hot.celsius, 85.0);
    EXPECT_EQ(hot.fahrenheit, 185.0);
    EXPECT_EQ(hot.switchClass, SwitchClass::Download);
    EXPECT_EQ(hot.secondVoltage, "23.7");
    EXPECT_EQ(hot.powerHours, "2.5");

    struct Case {
        const char* line;
        FileKind kind;
        SwitchClass expected;
    };
    // Code and state disagree on purpose in several lines, so that reading the wrong field shows.
    // The third has state 9, which would mean switched off in an error file; the sixth has code
    // 102, which would mean it in a history file.
    const Case classes[] = {
        {" , , ,1,101,107,0,0,0,0", FileKind::History, SwitchClass::SwitchedOn},
        {" , , ,1,102,0,0,0,0,0", FileKind::History, SwitchClass::SwitchedOff},
        {" , , ,1,5,9,0,0,0,0", FileKind::History, SwitchClass::None},  // history files go by the code
        {" , , ,1,0,8,0,0,0,0", FileKind::Start, SwitchClass::SwitchedOn},
        {" , , ,1,0,0,0,0,0,0", FileKind::OldError, SwitchClass::Download},
        {" , , ,1,102,3,0,0,0,0", FileKind::Error, SwitchClass::None},  // other files go by the state
        {"", FileKind::Error, SwitchClass::Download},                   // nothing there reads as 0
    };
    for (const Case& c : classes) EXPECT_EQ(splitRecordLine(c.line, c.kind).switchClass, c.expected) << c.line;
}

TEST(Decoding, StateTextsOfEveryLayout) {
    struct Case {
        int state;
        const char* shortText;
        const char* historyText;
        const char* detailedText;
    };
    // Short names states 0 to 13 and prints the rest as numbers. The other two layouts name 0 and
    // 101 to 110, leave 100 blank and print the remaining ones here as numbers. Numbers are
    // right-aligned in three places. The padding is part of the result, 18 characters for Short
    // and History and 12 for Detailed, because the rows rely on it to keep their columns.
    const Case cases[] = {
        {0, "      Download    ", "      Download    ", " Download   "},
        {1, "      Standby     ", "        1         ", "   1        "},
        {2, "      Pre Check   ", "        2         ", "   2        "},
        {3, "      Ignition    ", "        3         ", "   3        "},
        {4, "      First Stage ", "        4         ", "   4        "},
        {5, "      Full Output ", "        5         ", "   5        "},
        {6, "      Purge       ", "        6         ", "   6        "},
        {7, "      Error       ", "        7         ", "   7        "},
        {8, "      Switched On ", "        8         ", "   8        "},
        {9, "      Switched Off", "        9         ", "   9        "},
        {10, "      Cycled On   ", "       10         ", "  10        "},
        {11, "      Cycled Off  ", "       11         ", "  11        "},
        {12, "      Shutdown    ", "       12         ", "  12        "},
        {13, "      Check       ", "       13         ", "  13        "},
        {14, "       14         ", "       14         ", "  14        "},
        {100, "      100         ", "                  ", "            "},
        {101, "      101         ", "      Off         ", " Off        "},
        {102, "      102         ", "      On          ", " On         "},
        {103, "      103         ", "      Standby     ", " Standby    "},
        {104, "      104         ", "      Pre Run     ", " Pre Run    "},
        {105, "      105         ", "      Pre Check   ", " Pre Check  "},
        {106, "      106         ", "      Ignition    ", " Ignition   "},
        {107, "      107         ", "      Run         ", " Run        "},
        {108, "      108         ", "      Re Ignition ", " Re Ignition"},
        {109, "      109         ", "      Purge       ", " Purge      "},
        {110, "      110         ", "      Shutdown    ", " Shutdown   "},
        {111, "      111         ", "      111         ", " 111        "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stateText(c.state, Layout::Short), c.shortText) << c.state;
        EXPECT_EQ(stateText(c.state, Layout::History), c.historyText) << c.state;
        EXPECT_EQ(stateText(c.state, Layout::Detailed), c.detailedText) << c.state;
    }
}

TEST(Decoding, EventAndErrorTexts) {
    struct EventCase {
        int code;
        const char* text;
    };
    // Codes 100 to 105 have names and 106 falls back to its number, but 99 and 0 give blanks of
    // the same width, so the columns after them stay in place.
    const EventCase events[] = {
        {100, "Powered On  "}, {101, "Switched On "}, {102, "Switched Off"},
        {103, "Cycled On   "}, {104, "Cycled Off  "}, {105, "Jumper      "},
        {106, "106         "}, {99, "            "},  {0, "            "},
    };
    for (const EventCase& e : events) {
        // Both layouts share the 12-character text and differ only in the blanks before it, six or
        // one.
        EXPECT_EQ(eventText(e.code, Layout::History), std::string("      ") + e.text) << e.code;
        EXPECT_EQ(eventText(e.code, Layout::Detailed), std::string(" ") + e.text) << e.code;
    }

    struct ErrorCase {
        int code;
        const char* text;
        const char* detailed;
    };
    // Errors 1 to 13 have names, 14 and 99 show the number behind a general label, and 0 and 100,
    // just outside that range, are blank.
    const ErrorCase errors[] = {
        {1, "Start (1)         ", "  1"},  {2, "Flame Out (2)     ", "  2"},   {3, "Coolant Flow (3)  ", "  3"},
        {4, "Overheat (4)      ", "  4"},  {5, "Voltage (5)       ", "  5"},   {6, "Flame Sensor (6)  ", "  6"},
        {7, "Temp Sensor (7)   ", "  7"},  {8, "Fuel Pump (8)     ", "  8"},   {9, "Compressor (9)    ", "  9"},
        {10, "Ignition Coil (10)", " 10"}, {11, "Coolant Pump (11) ", " 11"},  {12, "Blower (12)       ", " 12"},
        {13, "Sleeper Fan (13)  ", " 13"}, {14, "UEC -  14         ", " 14"},  {99, "UEC -  99         ", " 99"},
        {0, "                  ", "   "},  {100, "                  ", "   "},
    };
    for (const ErrorCase& e : errors) {
        EXPECT_EQ(errorText(e.code, Layout::Short), std::string("     ") + e.text) << e.code;
        EXPECT_EQ(errorText(e.code, Layout::History), std::string("     ") + e.text) << e.code;
        // Detailed has room for the bare code only, right-aligned in three characters.
        EXPECT_EQ(errorText(e.code, Layout::Detailed), e.detailed) << e.code;
    }
    // A code field of 130 reads as 2.
    EXPECT_EQ(errorText(splitRecordLine(" , , ,1,130,0,0,0,0,0", FileKind::Error).code, Layout::Short),
              "     Flame Out (2)     ");
}

TEST(Decoding, FlameClassByModel) {
    struct Case {
        int flame;
        int model;
        const char* text;
    };
    // The letter changes at limits that depend on the model, and the cases sit on both sides of
    // each. Model 6 gives G up to 164, F from 165 to 177 and O from 178; model 7 has its limits at
    // 162 and 176. For model 0, 1 is already O.
    const Case cases[] = {
        {0, 0, " G  0"},   {1, 0, " O  1"},   {200, 5, " O200"}, {164, 6, " G164"},
        {165, 6, " F165"}, {177, 6, " F177"}, {178, 6, " O178"}, {162, 7, " G162"},
        {163, 7, " F163"}, {176, 7, " F176"}, {177, 7, " O177"},
    };
    for (const Case& c : cases) EXPECT_EQ(flameText(c.flame, c.model, Layout::Detailed), c.text) << c.flame;
    // The flame reading is a column of the Detailed layout alone; the others get an empty text,
    // not blanks.
    EXPECT_EQ(flameText(150, 7, Layout::History), "");
    EXPECT_EQ(flameText(150, 7, Layout::Short), "");
}

TEST(Decoding, HeaderOfHistoryFile) {
    // The first four lines are taken whole and the fifth is the summary. Counting its fields from
    // 0, the cycles are field 1, flame hours 2, total hours 3, power hours 12, firmware version 14
    // and configuration 15.
    LineTable t = tableOf({"OWNER LTD", "12/05/06", "H-778", "C12345",
                           "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C"});
    FileHeader h;
    parseFileHeader(h, t, FileKind::History);
    EXPECT_EQ(h.owner, "OWNER LTD");
    EXPECT_EQ(h.downloadDate, "12/05/06");
    EXPECT_EQ(h.heaterSerial, "H-778");
    EXPECT_EQ(h.moduleSerial, "C12345");
    EXPECT_EQ(h.totalCycles, "321");
    EXPECT_EQ(h.flameHours, "41.425");
    EXPECT_EQ(h.totalHours, "80.261");
    EXPECT_EQ(h.dutyCycle, 52.0);  // 51.61 %
    EXPECT_EQ(h.powerHours, "2.071250");
    EXPECT_EQ(h.firmwareVersion, "0258");
    EXPECT_EQ(h.configText, "9C");
    EXPECT_EQ(h.configByte, 156);
    EXPECT_EQ(h.modelIndex, 7);
    EXPECT_EQ(h.voltageIndex, 0);
    EXPECT_STREQ(modelLabel(h.modelIndex), "RM250/3100");
    EXPECT_STREQ(voltageLabel(h.voltageIndex), "24V");

    // The same line in an error file keeps only the kind 2 values.
    parseFileHeader(h, t, FileKind::Error);
    // The same header object is filled again, so this also shows that values from the earlier
    // parse, such as configuration byte 156, do not survive.
    EXPECT_EQ(h.powerHours, "");
    EXPECT_EQ(h.configByte, 0);
}

TEST(Decoding, ConfigurationTexts) {
    struct Case {
        const char* text;
        int byte;
        const char* model;
        const char* volts;
    };
    // The text must be exactly two hexadecimal digits; a wrong character, one digit or three make
    // the byte 0, which reads as Mod 0 and 24V. In the valid cases the model equals bits 2 to 4 of
    // the byte: 0x9C gives 7, 0x2C gives 3 and 0x18 gives 6. The 12V case is the one with bit 5
    // set.
    const Case cases[] = {
        {"9C", 156, "RM250/3100", "24V"}, {"2C", 44, "Mod 3", "12V"}, {"18", 24, "Mod 6", "24V"},
        {"9c", 156, "RM250/3100", "24V"},  // lower-case digits read as hexadecimal too
        {"G1", 0, "Mod 0", "24V"},        {"9", 0, "Mod 0", "24V"},   {"9C0", 0, "Mod 0", "24V"},
    };
    for (const Case& c : cases) {
        std::string summary = std::string("1,2,3,4,000,000,150,61.0,+78.4,24.0,24.0,0,2.0,03,0258,") + c.text;
        // tableOf copies the characters into its own strings, so the table does not depend on
        // summary afterwards.
        LineTable t = tableOf({"O", "D", "H", "C1", summary.c_str()});
        FileHeader h;
        parseFileHeader(h, t, FileKind::History);
        EXPECT_EQ(h.configByte, c.byte) << c.text;
        EXPECT_STREQ(modelLabel(h.modelIndex), c.model) << c.text;
        EXPECT_STREQ(voltageLabel(h.voltageIndex), c.volts) << c.text;
    }
}

TEST(Decoding, ShortFileAndShortSummaryGiveEmptyValues) {
    FileHeader h;
    // Lines past the end of the table read as empty, and a missing summary leaves its values empty
    // or zero instead of failing the parse.
    parseFileHeader(h, tableOf({"OWNER", "DATE"}), FileKind::History);
    EXPECT_EQ(h.owner, "OWNER");
    EXPECT_EQ(h.heaterSerial, "");
    EXPECT_EQ(h.totalCycles, "");
    EXPECT_EQ(h.dutyCycle, 0.0);
    EXPECT_EQ(h.configByte, 0);

    parseFileHeader(h, tableOf({"O", "D", "H", "C", "3,1234,41.425"}), FileKind::History);
    EXPECT_EQ(h.flameHours, "41.425");
    EXPECT_EQ(h.totalHours, "");
    EXPECT_EQ(h.dutyCycle, 0.0);  // no total hours: no division
    EXPECT_EQ(h.firmwareVersion, "");

    parseFileHeader(h, tableOf({"O", "D", "H", "C", "3,1234,41.425,0.000,1,1,150,-22.2,31.8,24.0"}), FileKind::Error);
    // Here the total hours are present but zero, which must skip the division just as a missing
    // field does.
    EXPECT_EQ(h.dutyCycle, 0.0);
}

TEST(Decoding, RowsOfEachLayout) {
    // 78.4 is rounded to 78 before the conversion, giving 172.4 and so 172 Fahrenheit; from 78.4
    // itself the row would show 173.
    RecordValues his = splitRecordLine(" , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.25\n", FileKind::History);
    EXPECT_EQ(recordRowText(his, Layout::History, 7),
              "    9:34:46.4      Switched On        78     172                          24.0");
    // Detailed adds to the History row the state (107, Run), the flame reading, the second voltage
    // and the power hours, 2.25 shown as 2:15:00.0.
    EXPECT_EQ(recordRowText(his, Layout::Detailed, 7),
              "    9:34:46.4 Run         Switched On     G150   78 172 24.0 23.7     2:15:00.0");
    EXPECT_EQ(recordRowText(his, Layout::Detailed, 7).size(), 79u);

    // The -0.2 degrees must appear as 0 without a minus sign, and as 32 Fahrenheit.
    RecordValues err = splitRecordLine(" , , ,2.589,3,1,87,-22.2,-0.2,24.0\n", FileKind::Error);
    EXPECT_EQ(recordRowText(err, Layout::Short, 0),
              "    2:35:20.4      Standby             0      32     Coolant Flow (3)     24.0");
    EXPECT_EQ(recordRowText(err, Layout::Short, 0).size(), 78u);

    // Even a temperature of hundreds of digits is shown whole, the rest of the row after it.
    RecordValues hotter = splitRecordLine(" , , ,1.5,0,0,0,0,1e200,24.0\n", FileKind::Error);
    std::string hotRow = recordRowText(hotter, Layout::Short, 0);
    EXPECT_GT(hotRow.size(), 78u + 2 * 195u);  // both temperatures of about 200 digits
    // Only the tail is compared: the blank error column for code 0 and the voltage. It would be
    // missing if the long numbers had used up a fixed row length.
    EXPECT_EQ(hotRow.substr(hotRow.size() - 30), "                          24.0");
    // A value wider than its column pushes the rest to the right.
    RecordValues wide = splitRecordLine(" , , ,1.5,0,0,0,0,20,123.45\n", FileKind::Error);
    EXPECT_EQ(recordRowText(wide, Layout::Short, 0),
              "    1:30:00.0      Download           20      68                          123.45");
}

}  // namespace
