// Placeholder until this operation group is built.
#include "savings/savings_questions.h"

void offerSavings(ProgramState&) {}
