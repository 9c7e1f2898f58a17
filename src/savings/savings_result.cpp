// The savings estimate: the computation, the result box on the screen and the page of
// the printout file.
#include "savings/savings_result.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "viewer/printout.h"

namespace {

constexpr std::uint8_t FrameTopLeft = 0xD5, FrameTopRight = 0xB8, FrameHorizontal = 0xCD, FrameVertical = 0xB3,
                       FrameTeeLeft = 0xC6, FrameTeeRight = 0xB5, FrameBottomLeft = 0xD4, FrameBottomRight = 0xBE;
constexpr int FrameInnerWidth = 78;
constexpr int BoxTopRow = 2, BoxDividerRow = 9, BoxBottomRow = 12;
constexpr int TextColumn = 3;

bool isDigit(char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }

// The length of the plain decimal number (sign, digits, point, exponent) at `p`, 0 when
// there is none. Hexadecimal forms and "inf"/"nan" are not numbers here.
std::size_t decimalSpan(const char* p) {
    std::size_t i = 0;
    if (p[i] == '+' || p[i] == '-') ++i;
    std::size_t digits = 0;
    while (isDigit(p[i])) ++i, ++digits;
    if (p[i] == '.') {
        ++i;
        while (isDigit(p[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (p[i] == 'e' || p[i] == 'E') {
        std::size_t j = i + 1;
        if (p[j] == '+' || p[j] == '-') ++j;
        if (isDigit(p[j])) {
            while (isDigit(p[j])) ++j;
            i = j;
        }
    }
    return i;
}

std::string frameRow(std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
    std::string row(1, static_cast<char>(left));
    row.append(FrameInnerWidth, static_cast<char>(fill));
    row.push_back(static_cast<char>(right));
    return row;
}

void drawFrame(Console& c) {
    const std::string top = frameRow(FrameTopLeft, FrameHorizontal, FrameTopRight);
    const std::string side = frameRow(FrameVertical, ' ', FrameVertical);
    const std::string divider = frameRow(FrameTeeLeft, FrameHorizontal, FrameTeeRight);
    const std::string bottom = frameRow(FrameBottomLeft, FrameHorizontal, FrameBottomRight);
    for (int row = BoxTopRow; row <= BoxBottomRow; ++row) {
        const std::string* text = &side;
        if (row == BoxTopRow) text = &top;
        else if (row == BoxDividerRow) text = &divider;
        else if (row == BoxBottomRow) text = &bottom;
        gotoXY(c, 1, row);
        printText(c, "%s", text->c_str());
    }
}

bool inLitres(const SavingsInputs& in) { return in.currency == 'C'; }

// A result that overflowed (costs near the largest number the file holds) counts as 0.
double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

}  // namespace

double leadingNumber(const std::string& text) {
    const char* p = text.c_str();
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::size_t n = decimalSpan(p);
    if (n == 0) return 0.0;
    std::string number(p, n);
    double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

SavingsResults computeSavings(const SavingsInputs& in, double unitHours, double unitFlameHours, double fleetHours,
                              double fleetFlameHours) {
    const double E = in.engineFuelPerHour, F = in.fuelCost, M = in.maintenancePerHour, R = in.heaterFuelPerHour;
    SavingsResults r;
    // The idling cost is formed first and the heater's fuel taken from it, so the figures
    // match those the calculation has always shown.
    const double idlingCost = unitHours * (E * F + M);
    r.thisUnit = finiteOrZero(idlingCost - unitFlameHours * R * F);
    r.allUnits = finiteOrZero((E * F + M) * fleetHours - fleetFlameHours * R * F);
    return r;
}

void showSavings(ProgramState& ps) {
    if (ps.abortRequested) return;
    const SavingsInputs& in = ps.savings;
    const double T = leadingNumber(ps.fileHeader.totalHours);
    const double H = leadingNumber(ps.fileHeader.flameHours);
    SavingsResults r = computeSavings(in, T, H, ps.fleetTotalHours, ps.fleetFlameHours);
    ps.savingsThisUnit = r.thisUnit;
    ps.savingsAllUnits = r.allUnits;

    Console& c = ps.console;
    clearWindow(c);
    setTextColor(c, Blue);
    setBackground(c, LightGrey);
    drawFrame(c);
    gotoXY(c, 2, BoxTopRow);
    printText(c, " Cost Savings Calculation ");
    gotoXY(c, TextColumn, 4);
    printText(c, "Savings = operating hours x ((engine fuel/hr x fuel costs)");
    gotoXY(c, TextColumn, 5);
    printText(c, "        + maintenance costs/hr idling) - (heater fuel x fuel costs)");
    gotoXY(c, TextColumn, 7);
    if (inLitres(in))
        printText(c, "Savings = %4.2f hrs idling x ((%4.2f l/hr x $%4.2f/l)", T, in.engineFuelPerHour, in.fuelCost);
    else
        printText(c, "Savings = %4.2f hrs idling x ((%4.2f gal/hr x $%4.2f/gal)", T, in.engineFuelPerHour, in.fuelCost);
    gotoXY(c, TextColumn, 8);
    if (inLitres(in))
        printText(c, "        + $%4.2f/hr) - (%4.2f hrs x %4.2f l/hr x $%4.2f/l)\r\n", in.maintenancePerHour, H,
                  in.heaterFuelPerHour, in.fuelCost);
    else
        printText(c, "        + $%4.2f/hr) - (%4.2f hrs x %4.2f gal/hr x $%4.2f/gal)\r\n", in.maintenancePerHour, H,
                  in.heaterFuelPerHour, in.fuelCost);
    setTextColor(c, Red);
    gotoXY(c, TextColumn, 10);
    printText(c, "Your fuel and maintenance cost savings on this unit is $%4.2f", ps.savingsThisUnit);
    gotoXY(c, TextColumn, 11);
    printText(c, "And your cost savings for all %.8s units is $%4.2f", ps.indexName.c_str(), ps.savingsAllUnits);
    setTextColor(c, White);
    setBackground(c, Black);
}

void printSavings(ProgramState& ps) {
    TextWriter& out = ps.printoutStream;
    if (!writerIsOpen(out)) return;
    const SavingsInputs& in = ps.savings;
    const double T = leadingNumber(ps.fileHeader.totalHours);
    const double H = leadingNumber(ps.fileHeader.flameHours);
    printHeaderBlock(ps);
    writeFormat(out, "\r\n Cost Savings Calculation:\r\n");
    writeFormat(out, "\r\n\r\n Savings = operating hours x ((engine fuel/hr x fuel costs)");
    writeFormat(out, "\r\n         + maintenance costs/hr idling) - (heater fuel x fuel costs)");
    if (inLitres(in)) {
        writeFormat(out, "\r\n\r\n Savings = %4.2f hrs idling x ((%4.2f l/hr x $%4.2f/l)", T, in.engineFuelPerHour,
                    in.fuelCost);
        writeFormat(out, "\r\n         + $%4.2f/hr) - (%4.2f hrs x %4.2f l/hr x $%4.2f/l)\r\n", in.maintenancePerHour,
                    H, in.heaterFuelPerHour, in.fuelCost);
    } else {
        writeFormat(out, "\r\n\r\n Savings = %4.2f hrs idling x ((%4.2f gal/hr x $%4.2f/gal)", T,
                    in.engineFuelPerHour, in.fuelCost);
        writeFormat(out, "\r\n         + $%4.2f/hr) - (%4.2f hrs x %4.2f gal/hr x $%4.2f/gal)\r\n",
                    in.maintenancePerHour, H, in.heaterFuelPerHour, in.fuelCost);
    }
    writeFormat(out, "\r\n\r\n Your fuel and maintenance cost savings on this unit is $%4.2f", ps.savingsThisUnit);
    writeFormat(out, "\r\n\r\n And your cost savings for all %.8s units is $%4.2f", ps.indexName.c_str(),
                ps.savingsAllUnits);
    writeFormat(out, "\r\n\f");
    finishPrintout(ps);
}
