// The configuration's values as the configuration floor keeps them.
#pragma once
#include <cstddef>
#include <string>

#include "platform/fixed_text.h"

// The longest path the system takes (PATH_MAX less its terminator): a download folder
// is kept whole up to this length, never cut.
constexpr std::size_t FolderPathCapacity = 4095;

// The configuration (VANTOLIX.CFG) and the download folder in use: written by the
// configuration floor. The settings kept in other records (the dialogue's entries, the
// savings answers, the COM port) mark it changed through markSettingsChanged.
struct ConfigState {
    bool changed = false;
    int saveFailed = 0;       // the settings could not be saved (the reason); told on standard error
    int readErrno = 0;        // VANTOLIX.CFG is there but could not be read: never written over
    int saveUnconfirmed = 0;  // saved, but the disk did not confirm it (the reason); told on standard error
    FixedText<FolderPathCapacity> downloadFolder;
    std::string indexName;
};

// A value the configuration keeps was changed: it is saved at the end of the run.
inline void markSettingsChanged(ConfigState& settings) { settings.changed = true; }
