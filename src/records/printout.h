// The printout of a download file: numbered pages of 42 units, each with the file's
// header block and the column headings, ended by a footer and a form feed.
#pragma once
#include <string>

#include "platform/text_file.h"
#include "records/file_header.h"
#include "records/file_kind.h"

// What the printout reads of the file shown: its header values, its kind, the layout
// chosen, and the viewer's line count (the page total is estimated from it).
struct PrintedFile {
    const FileHeader& header;
    FileKind fileKind = FileKind::None;
    bool detailedView = false;
    int lineCount = 0;
};

// The pages of an open download file whose four dialogue lines come first (they are
// skipped: the header block shows them).
void printFilePages(TextWriter& out, const PrintedFile& f, TextReader& file);
// Header lines shared with the savings printout: the program line through the blank
// line after the download date (the column headings are not part of it).
void printHeaderBlock(TextWriter& out, const PrintedFile& f);

// The header block, the three heading lines of the layout and a blank line.
void printPageHeader(TextWriter& out, const PrintedFile& f);
// One page: its header and up to 42 units read from `file`. 1 when the page is full,
// 0 when the file ended on it (the rest of the page is then blank lines).
int printPage(TextWriter& out, const PrintedFile& f, TextReader& file);
// One record row; 1 when a blank line was written before it (a switched-off record).
int printRecordLine(TextWriter& out, const PrintedFile& f, const std::string& line);
