// The savings calculator's answers and figures.
#pragma once
#include "records/savings_inputs.h"

// The savings questions' answers and the figures they gave: written by the savings floor
// (the answers are kept in the configuration).
struct SavingsState {
    SavingsInputs inputs;
    double thisUnit = 0.0;
    double allUnits = 0.0;
};
