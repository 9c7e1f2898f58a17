// The savings calculator's questions and the heater model table.
#pragma once
#include "console/console.h"

struct ProgramState;

// The whole calculator: the opening question, the inputs, the result box and the
// printout question.
void offerSavings(ProgramState& ps);
void askSavingsInputs(ProgramState& ps);
void askCurrency(ProgramState& ps);
void askFuelCost(ProgramState& ps);
void askEngineFuel(ProgramState& ps);
void askMaintenanceCost(ProgramState& ps);
// `promptLine` is the window and cursor at which the model prompt is redrawn each time.
void askHeaterModel(ProgramState& ps, const WindowSave& promptLine);
