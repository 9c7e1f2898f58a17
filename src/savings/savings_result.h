// The savings result box and the savings printout; the figures come from the engine.
#pragma once
#include "records/savings_figures.h"

struct ConfigState;
struct ProgramState;
struct SavingsState;
struct TextWriter;
struct ViewerState;

// Computes both results and draws the result box in the current window; does nothing
// when abortRequested is set.
void showSavings(ProgramState& ps);
// The calculation as one page of the printout file; nothing when it is not open.
void printSavings(TextWriter& out, const SavingsState& savings, const ViewerState& view, const ConfigState& settings);
