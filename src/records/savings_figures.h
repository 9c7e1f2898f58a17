// The savings figures: what the heater saved on the unit shown and over the fleet, and
// the savings page of the printout.
#pragma once
#include <string>

#include "platform/text_file.h"
#include "records/printout.h"
#include "records/savings_inputs.h"

struct SavingsResults {
    double thisUnit = 0.0;
    double allUnits = 0.0;
};

// The decimal number at the start of a text (leading blanks skipped), 0 when the text
// does not begin with one or the number is not finite.
double leadingNumber(const std::string& text);

// unitHours/unitFlameHours: the heater shown last; fleetHours/fleetFlameHours: the
// totals over the indexed download files. A result that overflows is 0.
SavingsResults computeSavings(const SavingsInputs& inputs, double unitHours, double unitFlameHours, double fleetHours,
                              double fleetFlameHours);

// Fuel in litres (the currency answer C); otherwise in gallons.
bool inLitres(const SavingsInputs& in);

// What the savings page shows: the answers, the hours of the unit shown, both results
// and the index's name.
struct SavingsPage {
    const SavingsInputs& inputs;
    double unitHours = 0.0;
    double unitFlameHours = 0.0;
    double thisUnit = 0.0;
    double allUnits = 0.0;
    const std::string& indexName;
};

// The header block of the file shown, then the calculation, as one page.
void printSavingsPage(TextWriter& out, const PrintedFile& shown, const SavingsPage& page);
