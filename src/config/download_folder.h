// Choosing, creating and entering the download folder.
#pragma once
#include <string>

#include "frame/program_state.h"

void promptDownloadFolder(ProgramState& ps);
void enterDownloadFolder(ProgramState& ps);
void promptIndexFolder(ProgramState& ps);
void enterFolder(ProgramState& ps);
// ALT-C at the serial prompt: another folder, its index rebuilt and loaded.
void changeIndexFolder(ProgramState& ps);
// The text after the last "/" of a folder path.
std::string indexNameOf(const std::string& folder);
