// The savings result box and the savings printout; the figures come from the engine.
#pragma once
#include "records/savings_figures.h"

struct ProgramState;

// Computes both results and draws the result box in the current window; does nothing
// when abortRequested is set.
void showSavings(ProgramState& ps);
// The calculation as one page of the printout file; nothing when it is not open.
void printSavings(ProgramState& ps);
