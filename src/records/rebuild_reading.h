// What the index rebuild reads of one listed download file.
#pragma once
#include <string>

#include "records/index_record.h"

struct RebuildEntry {
    IndexRecord record;
    bool hasHours = false;  // the summary line gave both hour values
    double flameHours = 0.0;
    double totalHours = 0.0;
};

enum class RebuildRead {
    NotIndexed,  // a name the index does not hold: passed over without a word
    Taken,       // the entry is filled
    LeftOut,     // a download file's name, but no download file (`why` tells)
};

// Reads the file `name` of the current folder when its name is one the index holds (a
// module serial with the extension of an error, history, old error or SML file), by the
// rule of what a download file is (records/download_file.h). Only the head of the file
// is read, never in a way that can block.
RebuildRead readRebuildEntry(const std::string& name, RebuildEntry& entry, std::string& why);
