// Placeholder until this operation group is built.
#include "config/download_folder.h"

void promptDownloadFolder(ProgramState&) {}
void enterDownloadFolder(ProgramState&) {}
void promptIndexFolder(ProgramState&) {}
void enterFolder(ProgramState&) {}
std::string indexNameOf(const std::string& f) { return f; }
