// Writing a download into its files and entering it in the index.
#pragma once
#include "records/line_writers.h"

struct ProgramState;

// What came of writing a download into its files. Only Done and RecordsUnusable leave a
// download that stands: the others end it without a file to view.
enum class SaveOutcome {
    Done,             // the files are in place (or the user kept the old ones) and indexed
    NotSaved,         // no file could be saved: the reasons were told
    Interrupted,      // the download was stopped or its data was bad: nothing written
    LinkLost,         // the connection was lost: nothing to write
    RecordsUnusable,  // the module's records cannot be written as files
};

SaveOutcome writeDownloadFiles(ProgramState& ps);
