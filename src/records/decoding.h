// Taking a download file apart: header values, record line fields, hours texts and the
// column texts of the three layouts, shared by the screen viewer and the printout.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "records/file_header.h"
#include "records/file_kind.h"

enum class Layout { Short, History, Detailed };

// History files have two layouts (detailedView chooses); every other kind the short one.
Layout layoutFor(FileKind kind, bool detailedView);

enum class SwitchClass { None, Download, SwitchedOn, SwitchedOff };

// The values of one record line (the summary line counts as one).
struct RecordValues {
    std::string totalHours;     // field 3, as written
    std::string inputVoltage;   // field 9
    std::string secondVoltage;  // field 10 (history files)
    std::string powerHours;     // field 12 (history files)
    int code = 0;               // field 4, codes of 128 and more cut to their low five bits
    int state = 0;              // field 5
    int flame = 0;              // field 6
    double celsius = 0.0;       // field 8, rounded
    double fahrenheit = 0.0;    // from the rounded Celsius value
    SwitchClass switchClass = SwitchClass::None;
};

// Fields of a line: runs of characters other than a comma (a run of commas is one
// separator, so no field is ever empty). The line end is not part of any field.
std::vector<std::string> splitFields(std::string_view line);
// The same as views into the line, into `fields` (emptied first).
void splitFieldViews(std::string_view line, std::vector<std::string_view>& fields);
// Leading white space skipped, then the longest decimal number; 0 when there is none or
// when it overflows.
double readNumber(std::string_view field);
// The text readNumber converts: the longest decimal number the field begins with (sign,
// digits, an optional fraction and exponent), as written; "" when there is none.
std::string leadingNumberText(std::string_view field);
// Leading white space skipped, then sign and digits; 0 when there are none. Values past
// the range of int are held at its ends.
int readInteger(std::string_view field);

// Line `number` of the table without its line end; empty past the table.
std::string tableLine(const LineTable& table, int number);
// The text without its leading and trailing blanks (the column texts are padded).
std::string trimBlanks(const std::string& text);

// Lines 1 to 5 of the table into `header`; missing lines and fields give empty texts and 0.
void parseFileHeader(FileHeader& header, const LineTable& table, FileKind kind);
// The same from the entries of a file, the first line first.
void parseFileHeader(FileHeader& header, const std::vector<LineEntry>& entries, FileKind kind);
// The table's entries as views into its texts.
std::vector<LineEntry> tableEntries(const LineTable& table);
// An entry's text without its line end, as tableLine gives it.
std::string_view entryLine(const LineEntry& entry);
// Field 4's event or error code: codes of 128 and more cut to their low five bits.
int recordCodeOf(std::string_view field);
// The switch class of a record: history files by its code, the others by its state.
SwitchClass switchClassOf(FileKind kind, int code, int state);
RecordValues splitRecordLine(std::string_view line, FileKind kind);
// The same from the line's fields (splitFields), for a caller that has them already.
RecordValues recordValuesOf(const std::vector<std::string>& fields, FileKind kind);

// Decimal hours to "H:MM:SS.T", cut (never rounded) to the tenth of a second.
std::string formatHours(std::string_view field);
// The same for hours held as a number.
std::string hoursText(double hours);
// Half away from zero; never gives a negative zero.
double roundHalfAway(double x);

std::string stateText(int state, Layout layout);
std::string eventText(int code, Layout layout);
std::string errorText(int code, Layout layout);
std::string flameText(int flame, int modelIndex, Layout layout);
// The flame reading's class as the detailed layout shows it: G, F or O.
char flameLetter(int flame, int modelIndex);
const char* modelLabel(int modelIndex);
const char* voltageLabel(int voltageIndex);

// The columns of one record row, as the screen and the printout show it: 79 characters in
// the detailed layout, 78 in the others (wider values push the rest to the right).
std::string recordRowText(const RecordValues& values, Layout layout, int modelIndex);
