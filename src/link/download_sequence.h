// One download's exchange with the control module, from the first poll to the result.
#pragma once
#include "link/link_outcome.h"

struct ProgramState;

// What came of the download: Done with every block received and checked, BadData when
// one failed its check, else why it ended.
LinkOutcome downloadSequence(ProgramState& ps);
void showDownloadResult(ProgramState& ps);
