// The savings computation, the result box and the savings printout.
#pragma once
#include <string>

#include "records/savings_inputs.h"
#include "frame/program_state.h"

struct SavingsResults {
    double thisUnit = 0.0;
    double allUnits = 0.0;
};

// The decimal number at the start of a text (leading blanks skipped), 0 when the text
// does not begin with one or the number is not finite.
double leadingNumber(const std::string& text);

// unitHours/unitFlameHours: the heater shown last; fleetHours/fleetFlameHours: the
// totals over the indexed download files.
SavingsResults computeSavings(const SavingsInputs& inputs, double unitHours, double unitFlameHours,
                              double fleetHours, double fleetFlameHours);

// Computes both results and draws the result box in the current window; does nothing
// when abortRequested is set.
void showSavings(ProgramState& ps);
// The calculation as one page of the printout file; nothing when it is not open.
void printSavings(ProgramState& ps);
