// What the index rebuild reads of one listed download file.
#pragma once
#include <string>

#include "records/index_record.h"

struct RebuildEntry {
    IndexRecord record;
    bool hasHours = false;     // the summary line gave both hour values
    double flameHours = 0.0;
    double totalHours = 0.0;
};

// Reads the file `name` of the current folder when its name is one the index holds (a
// module serial with the extension of an error, history, old error or SML file). False
// for a name not indexed and a file that cannot be read.
bool readRebuildEntry(const std::string& name, RebuildEntry& entry);
