// Choosing, creating and entering the download folder.
#pragma once
#include <string>

#include "shell/program_state.h"

void promptDownloadFolder(ProgramState& ps);
void enterDownloadFolder(ProgramState& ps);
void promptIndexFolder(ProgramState& ps);
void enterFolder(ProgramState& ps);
// Makes `path` the download folder when it fits downloadFolder; a longer one is told,
// naming it, and the folder stays as it was: a cut path would be another folder.
bool takeDownloadFolder(ProgramState& ps, const std::string& path);
// The text after the last "/" of a folder path.
std::string indexNameOf(const std::string& folder);
