// Placeholder until this operation group is built.
#include "download/file_writer.h"

void writeDownloadFiles(ProgramState&) {}
