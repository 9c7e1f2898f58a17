// The index of the download folder in use, as the index floor keeps it.
#pragma once
#include <string>
#include <vector>

#include "records/index_record.h"

// The download index of the folder in use: written by the index floor.
struct IndexState {
    std::vector<IndexRecord> table;
    int count = 0;
    bool changed = false;
    // The rebuild's records, each as its line in VANTOLIX.IND reads back: importIndex takes
    // them instead of reading the file again, and so the index also works in a folder
    // where the file could not be written.
    std::vector<IndexRecord> rebuilt;
    bool fromRebuild = false;
    std::string notSavedToldIn;             // the folder where the user was told the index cannot be saved
    std::vector<std::string> filesNotRead;  // "NAME: why", left out by the last rebuild, not yet told
    int highlightRow = 1;                   // index list: the row of the last highlight drawn
    // The fleet's hours (every heater's in the folder, each file once): the rebuild adds
    // them up and each new download file adds its own; the savings' fleet figure uses them.
    double fleetFlameHours = 0.0;
    double fleetTotalHours = 0.0;
};
