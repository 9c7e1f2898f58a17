// Counts to degrees, volts and hours, as the download files show them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "records/conversions.h"

namespace {

// Values are compared as printed text, so a case passes when its rounding to the shown decimals is
// right, not only when the double is close. The buffer holds 63 characters; snprintf would cut a
// longer text.
std::string shown(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TEST(Conversions, WorkedValues) {
    struct Case {
        const char* what;
        double value;
        const char* format;
        const char* expected;
    };
    // The time cases can be worked by hand: 16777215 counts of 2 seconds are 33554430 / 3600 =
    // 9320.675 hours, and 4294967295 tenths of a second divided by 36000 give 119304.647083. The
    // history format %+05.1f forces a sign and fills with zeros to five characters, hence "-04.9".
    const Case cases[] = {
        {"standard 0", coolantFromTable(standardCoolantTable, 0), "%1.1f", "-195.0"},
        {"standard 100 extrapolates", coolantFromTable(standardCoolantTable, 100), "%1.1f", "-76.0"},
        {"standard 164", coolantFromTable(standardCoolantTable, 164), "%1.1f", "-0.2"},
        {"standard 190", coolantFromTable(standardCoolantTable, 190), "%1.1f", "31.8"},
        {"standard 200", coolantFromTable(standardCoolantTable, 200), "%1.1f", "44.9"},
        {"standard 255", coolantFromTable(standardCoolantTable, 255), "%1.1f", "129.4"},
        {"history 0 extrapolates", coolantFromTable(historyCoolantTable, 0), "%+05.1f", "-196.3"},
        {"history 100", coolantFromTable(historyCoolantTable, 100), "%+05.1f", "-04.9"},
        {"history 140", coolantFromTable(historyCoolantTable, 140), "%+05.1f", "+78.4"},
        {"history 165 towards the last row", coolantFromTable(historyCoolantTable, 165), "%+05.1f", "+150.2"},
        {"history 255 is the last row", coolantFromTable(historyCoolantTable, 255), "%+05.1f", "+255.0"},
        {"alternate 0", alternateCoolant(0), "%1.1f", "-76.2"},
        {"alternate 128", alternateCoolant(128), "%1.1f", "29.0"},
        {"alternate 190", alternateCoolant(190), "%1.1f", "79.9"},
        {"alternate 255", alternateCoolant(255), "%1.1f", "133.3"},
        {"kelvin 128", kelvinCountToCelsius(128), "%1.1f", "-22.2"},
        {"kelvin 0", kelvinCountToCelsius(0), "%1.1f", "-273.2"},
        {"volts 128", voltsFromCount(128), "%1.1f", "16.0"},
        {"volts 255", voltsFromCount(255), "%1.1f", "31.8"},
        {"summary second 120", historySummarySecondTemperature(120), "%1.1f", "61.0"},
        {"summary second 0", historySummarySecondTemperature(0), "%1.1f", "28.8"},
        {"record second 120", historyRecordSecondTemperature(120), "%1.1f", "62.3"},
        {"record second 0", historyRecordSecondTemperature(0), "%1.1f", "28.7"},
        {"largest 2-second count", hoursFromTwoSecondCount(16777215), "%1.3f", "9320.675"},
        {"one 2-second unit", hoursFromTwoSecondCount(1), "%1.6f", "0.000556"},
        {"largest 0.1-second count", hoursFromTenthSecondCount(4294967295u), "%1.6lf", "119304.647083"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.format, c.value), c.expected) << c.what;
}

TEST(Conversions, RowCountsGiveTheirTemperatureAndCoolantModeChoosesTheFormula) {
    for (int i = 0; i < historyCoolantTable.rowCount; ++i) {
        const CoolantRow& row = historyCoolantTable.rows[i];
        // At a row's own count the result must be that row's temperature, whichever neighbouring
        // pair of rows is used; the tolerance only allows for floating-point error.
        EXPECT_NEAR(coolantFromTable(historyCoolantTable, row.count), row.celsius, 1e-9) << row.count;
    }
    for (int i = 0; i < standardCoolantTable.rowCount; ++i) {
        const CoolantRow& row = standardCoolantTable.rows[i];
        EXPECT_NEAR(coolantFromTable(standardCoolantTable, row.count), row.celsius, 1e-9) << row.count;
    }
    // The loops above follow rowCount, so they would still pass with a row missing. The fixed
    // counts catch that.
    EXPECT_EQ(standardCoolantTable.rowCount, 39);
    EXPECT_EQ(historyCoolantTable.rowCount, 23);
    // Count 190 tells the two formulas apart: 79.9 degrees from the alternate one, 31.8 from the
    // standard table. Of the modes tried here, 4 alone chooses the alternate; the others, even -1,
    // fall back to the table.
    EXPECT_EQ(kind2Coolant(4, 190), alternateCoolant(190));
    for (int mode : {0, 6, 5, -1}) EXPECT_EQ(kind2Coolant(mode, 190), coolantFromTable(standardCoolantTable, 190));
}

}  // namespace
