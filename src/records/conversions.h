// Raw counts of the control module turned into hours, degrees Celsius and volts. Each
// constant is the double value of its fraction and the operations run in the order the
// module's documentation writes them, so the files carry the same digits everywhere.
#pragma once
#include <cstdint>

struct CoolantRow {
    double celsius;
    double count;
};

struct CoolantTable {
    const CoolantRow* rows;
    int rowCount;
};

// Kind 2 coolant sensor, -55 to 135 degrees in steps of 5.
extern const CoolantTable standardCoolantTable;
// Kind 3 coolant sensor; its last row (255 degrees at count 255) closes the table.
extern const CoolantTable historyCoolantTable;

// Piecewise linear look-up; below the first row it extrapolates along the first segment.
double coolantFromTable(const CoolantTable& table, double count);
double alternateCoolant(unsigned count);
double voltsFromCount(unsigned count);
double kelvinCountToCelsius(unsigned count);
// Kind 2 coolant as the module serial chose it: mode 4 the alternate formula, any other
// mode the standard table.
double kind2Coolant(int coolantMode, unsigned count);

// Second temperature of a kind 3 module: the header reading (summary line) and the
// reading stored in a history record use different scales.
double historySummarySecondTemperature(unsigned count);
double historyRecordSecondTemperature(unsigned count);

double hoursFromTwoSecondCount(std::uint32_t count);
double hoursFromTenthSecondCount(std::uint32_t count);

constexpr int AlternateCoolantMode = 4;
constexpr int StandardCoolantMode = 6;
