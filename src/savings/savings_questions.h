// The savings calculator's questions and the heater model table.
#pragma once
#include "console/console.h"

struct ConfigState;
struct ProgramState;
struct SavingsState;

// The whole calculator: the opening question, the inputs, the result box and the
// printout question.
void offerSavings(ProgramState& ps);
// The questions for the inputs: each answer goes into `savings` and marks the settings
// changed; Esc sets abortRequested, and a question asked after it asks nothing.
void askSavingsInputs(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested);
void askCurrency(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested);
void askFuelCost(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested);
void askEngineFuel(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested);
void askMaintenanceCost(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested);
// `promptLine` is the window and cursor at which the model prompt is redrawn each time.
void askHeaterModel(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested,
                    const WindowSave& promptLine);
