// Unit conversions of the downloaded counts.
#include "records/conversions.h"

namespace {

// Pure functions turn one raw count at a time into a physical value, so calls may come in any
// order. The scale factors and two row tables are fixed constants. coolantFromTable searches a
// table for the segment that holds the count and interpolates with alongSegment; kind2Coolant
// chooses between that path and the alternate formula. The remaining conversions are plain scales,
// some with an offset.
constexpr double OneOver255 = 1.0 / 255.0;
constexpr double VoltsPerCount = 31.847 / 255.0;
constexpr double OneOver9545 = 1.0 / 9.545;
constexpr double SummarySecondScale = 25.0 / 93.0;
constexpr double RecordSecondScale = 100.0 / 357.0;
constexpr double HoursPerTwoSecondUnit = 1.0 / 1800.0;
constexpr double HoursPerTenthSecondUnit = 1.0 / 36000.0;
constexpr double KelvinSpan = 500.0;
constexpr double ZeroCelsiusInKelvin = 273.2;

// Counts must rise strictly from row to row: the search stops at the first row that reaches the
// count, and equal neighbours would divide by zero.
constexpr CoolantRow StandardRows[] = {
    {-55, 117.6}, {-50, 121.8}, {-45, 126.1}, {-40, 130.2}, {-35, 134.6}, {-30, 138.8}, {-25, 143.0}, {-20, 147.3},
    {-15, 151.5}, {-10, 155.7}, {-5, 160.0},  {0, 164.2},   {5, 168.3},   {10, 172.5},  {15, 176.6},  {20, 180.6},
    {25, 184.6},  {30, 188.6},  {35, 192.5},  {40, 196.3},  {45, 200.1},  {50, 203.9},  {55, 207.6},  {60, 211.2},
    {65, 214.8},  {70, 218.3},  {75, 221.8},  {80, 225.2},  {85, 228.5},  {90, 231.7},  {95, 235.0},  {100, 238.1},
    {105, 241.2}, {110, 244.3}, {115, 247.2}, {120, 250.0}, {125, 252.8}, {130, 255.3}, {135, 257.7},
};

constexpr CoolantRow HistoryRows[] = {
    {-55, 73.5},  {-50, 76.1},  {-40, 81.4},  {-30, 86.8},  {-20, 92.1},  {-10, 97.3},  {0, 102.6},   {10, 107.8},
    {20, 112.9},  {30, 117.9},  {40, 122.7},  {50, 127.4},  {60, 132.0},  {70, 136.4},  {80, 140.7},  {90, 144.8},
    {100, 148.8}, {110, 152.7}, {120, 156.3}, {130, 159.6}, {140, 162.4}, {150, 164.8}, {255, 255.0},
};

template <typename T, int N>
constexpr int countOf(const T (&)[N]) {
    return N;
}

double alongSegment(const CoolantRow& from, const CoolantRow& to, double x) {
    return from.celsius + (to.celsius - from.celsius) / (to.count - from.count) * (x - from.count);
}

}  // namespace

// A const object is private to its source file by default; the header's extern declaration is what
// makes these two visible elsewhere.
const CoolantTable standardCoolantTable = {StandardRows, countOf(StandardRows)};
const CoolantTable historyCoolantTable = {HistoryRows, countOf(HistoryRows)};

double coolantFromTable(const CoolantTable& table, double x) {
    const CoolantRow* r = table.rows;
    if (x <= r[0].count) {
        // Slope and intercept of the first segment. In the standard table, count 0 gives about
        // -195 degrees.
        double m = (r[1].celsius - r[0].celsius) / (r[1].count - r[0].count);
        return m * x + (r[0].celsius - m * r[0].count);
    }
    // The first row at or above x closes the segment. Standard count 186 lies between 184.6 and
    // 188.6, giving 25 + 1.25 * 1.4 = 26.75 degrees.
    for (int j = 1; j < table.rowCount; ++j)
        if (x <= r[j].count) return alongSegment(r[j - 1], r[j], x);
    // Beyond the last row (no byte value gets here): carry the last segment on.
    return alongSegment(r[table.rowCount - 2], r[table.rowCount - 1], x);
}

double alternateCoolant(unsigned count) {
    return ((static_cast<double>(count) * 2000.0 * OneOver255) - 250.0) * OneOver9545 - 50.0;
}

double voltsFromCount(unsigned count) { return static_cast<double>(count) * VoltsPerCount; }

double kelvinCountToCelsius(unsigned count) {
    return static_cast<double>(count) * KelvinSpan * OneOver255 - ZeroCelsiusInKelvin;
}

double kind2Coolant(int coolantMode, unsigned count) {
    if (coolantMode == AlternateCoolantMode) return alternateCoolant(count);
    return coolantFromTable(standardCoolantTable, count);
}

double historySummarySecondTemperature(unsigned count) {
    // Count 79 is 50 degrees, and 93 counts more add 25.
    return (static_cast<double>(count) - 79.0) * SummarySecondScale + 50.0;
}

double historyRecordSecondTemperature(unsigned count) {
    return (static_cast<double>(count) - 76.0) * RecordSecondScale + 50.0;
}

double hoursFromTwoSecondCount(std::uint32_t count) { return static_cast<double>(count) * HoursPerTwoSecondUnit; }

double hoursFromTenthSecondCount(std::uint32_t count) { return static_cast<double>(count) * HoursPerTenthSecondUnit; }
