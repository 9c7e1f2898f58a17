// The download file on view, as the view flow and the viewer keep it.
#pragma once
#include <string>

#include "platform/fixed_text.h"
#include "records/file_header.h"
#include "records/file_kind.h"

// The download file last saved or chosen, and the one on the screen: the view flow says
// which file and kind, the viewer fills its lines' header and keeps its layout (the
// download's file writer names the file it saved).
struct ViewerState {
    FixedText<79> lastFileName;  // the base name of the last download file
    FileKind fileKind = FileKind::None;
    FixedText<127> currentFileName;
    std::string folder;     // where a file named on the command line is read; "" for the download folder
    bool detailed = false;  // the detailed layout of a history file
    FileHeader fileHeader;
    LineTable lineTable;
};
