// The screen viewer: a download file's lines in memory, the header screen inside the tall
// banner, and the twelve-row list that scrolls with the cursor keys.
#pragma once
#include "platform/text_file.h"
#include "records/download_file.h"

struct Console;
struct ViewerState;

constexpr int FirstRecordLine = 5;  // the summary line heads the list
constexpr int ListRows = 12;

// Fills view.fileHeader and draws rows 1 to 12; leaves the list window set and cleared.
void showFileHeader(Console& c, ViewerState& view);
// One list row (1-12) with the given line; lines below 5 or past lineCount leave the row.
void showRecordLine(Console& c, const ViewerState& view, int listRow, int lineNumber, int lineCount);
// The key help while the list is up.
inline constexpr const char* ViewerKeyHelp = "[Esc] >Exit    [ALT-S] >Summary";

// The list from line 5, moved by the cursor keys until Esc; ALT-S shows the summary of
// the file and comes back to the same rows. The status text is the key help shown while
// the list is up.
void scrollFile(Console& c, ViewerState& view, TextWriter& printout, int lineCount,
                const char* statusText = ViewerKeyHelp);
