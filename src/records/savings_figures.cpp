// The savings figures: the number a header text begins with, the two savings, and
// the savings page of the printout.
#include "records/savings_figures.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "records/finite_figures.h"
#include "platform/ascii.h"

namespace {

// The length of the plain decimal number (sign, digits, point, exponent) at `p`, 0 when
// there is none. Hexadecimal forms and "inf"/"nan" are not numbers here.
std::size_t decimalSpan(const char* p) {
    std::size_t i = 0;
    if (p[i] == '+' || p[i] == '-') ++i;
    std::size_t digits = 0;
    while (isAsciiDigit(p[i])) ++i, ++digits;
    if (p[i] == '.') {
        ++i;
        while (isAsciiDigit(p[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (p[i] == 'e' || p[i] == 'E') {
        std::size_t j = i + 1;
        if (p[j] == '+' || p[j] == '-') ++j;
        if (isAsciiDigit(p[j])) {
            while (isAsciiDigit(p[j])) ++j;
            i = j;
        }
    }
    return i;
}

}  // namespace

bool inLitres(const SavingsInputs& in) { return in.currency == 'C'; }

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

void printSavingsPage(TextWriter& out, const PrintedFile& shown, const SavingsPage& page) {
    const SavingsInputs& in = page.inputs;
    const double T = page.unitHours;
    const double H = page.unitFlameHours;
    printHeaderBlock(out, shown);
    writeFormat(out, "\r\n Cost Savings Calculation:\r\n");
    writeFormat(out, "\r\n\r\n Savings = operating hours x ((engine fuel/hr x fuel costs)");
    writeFormat(out, "\r\n         + maintenance costs/hr idling) - (heater fuel x fuel costs)");
    if (inLitres(in)) {
        writeFormat(out, "\r\n\r\n Savings = %4.2f hrs idling x ((%4.2f l/hr x $%4.2f/l)", T, in.engineFuelPerHour,
                    in.fuelCost);
        writeFormat(out, "\r\n         + $%4.2f/hr) - (%4.2f hrs x %4.2f l/hr x $%4.2f/l)\r\n", in.maintenancePerHour,
                    H, in.heaterFuelPerHour, in.fuelCost);
    } else {
        writeFormat(out, "\r\n\r\n Savings = %4.2f hrs idling x ((%4.2f gal/hr x $%4.2f/gal)", T, in.engineFuelPerHour,
                    in.fuelCost);
        writeFormat(out, "\r\n         + $%4.2f/hr) - (%4.2f hrs x %4.2f gal/hr x $%4.2f/gal)\r\n",
                    in.maintenancePerHour, H, in.heaterFuelPerHour, in.fuelCost);
    }
    writeFormat(out, "\r\n\r\n Your fuel and maintenance cost savings on this unit is $%4.2f", page.thisUnit);
    writeFormat(out, "\r\n\r\n And your cost savings for all %.8s units is $%4.2f", page.indexName.c_str(),
                page.allUnits);
    writeFormat(out, "\r\n\f");
}
