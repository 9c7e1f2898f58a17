// Choosing, creating and entering the download folder.
#pragma once
#include <string>

#include "shell/program_state.h"

void promptDownloadFolder(ProgramState& ps);
void enterDownloadFolder(ProgramState& ps);
void promptIndexFolder(ProgramState& ps);
void enterFolder(ProgramState& ps);
// The text after the last "/" of a folder path.
std::string indexNameOf(const std::string& folder);
