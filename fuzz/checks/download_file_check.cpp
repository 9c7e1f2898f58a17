// A download file of any content in the viewer: the header values and every record row
// show only finite figures, each row is shown whole up to column 80 without moving the
// rows above it, and the viewing flow and the printout of the file keep to the same.
// The summary of the file accounts for every record line and holds finite figures only.
#include <cmath>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "records/decoding.h"
#include "records/download_summary.h"
#include "records/summary_json.h"
#include "records/summary_printout.h"
#include "app/view_flow.h"
#include "viewer/print_file.h"
#include "viewer/screen_viewer.h"

namespace {

constexpr const char* Name = "download_file";
// Rows 1 to 12 hold the header; list row 1 is screen row 13.
constexpr int ListTopRow = 13;

struct NamedKind {
    FileKind kind;
    const char* name;
};
// The order is part of the input format, because the mode byte picks an entry by its position.
// Each name carries the extension that belongs to its kind.
constexpr NamedKind Kinds[] = {{FileKind::Error, "C12345.ERR"},
                               {FileKind::Start, "C12345.STR"},
                               {FileKind::History, "C12345.HIS"},
                               {FileKind::OldError, "C12345.OLD"}};

// Expects the line table loaded and the header already drawn. With textHasNonFinite set, the file
// itself contains such a text and a row may rightly repeat it, so only the scan of the row text is
// waived; the decoded numbers must be finite in any case.
void checkRows(ProgramState& ps, bool textHasNonFinite) {
    const LineTable& table = ps.view.lineTable;
    Layout layout = layoutFor(ps.view.fileKind, ps.view.detailed);
    const FileHeader& h = ps.view.fileHeader;
    FUZZ_REQUIRE(Name, std::isfinite(h.dutyCycle), "duty cycle not finite");
    // The rows above the list are kept as text before the first record row is drawn and compared
    // after the last, which catches a row that scrolls the screen or writes too high.
    std::string above;
    for (int row = 1; row < ListTopRow; ++row) above += screenRow(ps.console, row);
    for (int line = FirstRecordLine; line <= table.lineCount; ++line) {
        RecordValues values = splitRecordLine(table.lines[static_cast<std::size_t>(line)], ps.view.fileKind);
        FUZZ_REQUIRE(Name, std::isfinite(values.celsius) && std::isfinite(values.fahrenheit),
                     "temperature not finite on line " + std::to_string(line));
        std::string text = recordRowText(values, layout, h.modelIndex);
        FUZZ_REQUIRE(Name, textHasNonFinite || !showsNonFinite(text), "row shows a figure that is not finite: " + text);
        // List rows run from 1 to ListRows and then start again at 1, so later lines are drawn
        // over earlier ones, as on a new page, and a long file never needs a row below the list.
        int listRow = (line - FirstRecordLine) % ListRows + 1;
        showRecordLine(ps.console, ps.view, listRow, line, table.lineCount);
        std::string shown = screenRow(ps.console, ListTopRow + listRow - 1);
        // A row longer than the screen is compared up to its last column only. Whatever stands to
        // the right of a shorter row is not compared.
        std::string expected = text.substr(0, ScreenColumns);
        FUZZ_REQUIRE(
            Name, shown.compare(0, expected.size(), expected) == 0,
            "row of line " + std::to_string(line) + " shown as " + printable(shown) + " for " + printable(text));
    }
    std::string after;
    for (int row = 1; row < ListTopRow; ++row) after += screenRow(ps.console, row);
    FUZZ_REQUIRE(Name, above == after, "drawing the rows changed the header");
}

// Without readings the mean has to be exactly 0, which rules out the result of a division by a
// zero count.
bool finiteFigures(const ReadingFigures& r) {
    return std::isfinite(r.minimum) && std::isfinite(r.mean) && std::isfinite(r.maximum) &&
           std::isfinite(r.minimumHours) && std::isfinite(r.maximumHours) && (r.count > 0 || r.mean == 0.0);
}

void checkSummary(const ProgramState& ps, bool textHasNonFinite) {
    const DownloadSummary s = summarizeDownload(ps.view.lineTable, ps.view.fileKind);
    // A file too short to reach the record lines counts as none instead of a negative number.
    const int recordLines =
        ps.view.lineTable.lineCount > FirstRecordLine ? ps.view.lineTable.lineCount - FirstRecordLine : 0;
    // Each record line must end up either as a record or as unreadable, so a line that is dropped
    // or counted twice shows up here.
    FUZZ_REQUIRE(Name, s.recordCount + s.unreadableLines == recordLines,
                 "the summary accounts for " + std::to_string(s.recordCount + s.unreadableLines) + " of " +
                     std::to_string(recordLines) + " record lines");
    FUZZ_REQUIRE(Name, static_cast<int>(s.points.size()) == s.recordCount, "a chart point is missing or extra");
    int errors = 0;
    for (const CodeCount& e : s.errors) errors += e.count;
    FUZZ_REQUIRE(Name, errors <= s.recordCount, "more errors than records");
    for (const ReadingFigures* r : {&s.coolantCelsius, &s.coolantFahrenheit, &s.inputVoltage, &s.secondVoltage})
        FUZZ_REQUIRE(Name, finiteFigures(*r), "a summary figure is not finite");
    // Equal hours pass, as with a single record.
    FUZZ_REQUIRE(Name, std::isfinite(s.firstHours) && std::isfinite(s.lastHours) && s.firstHours <= s.lastHours,
                 "the span of hours is not finite or runs backwards");
    // The checks above look at numbers and hold for any input; those below search text, which may
    // repeat words of the file such as its header values.
    if (textHasNonFinite) return;
    std::string text = summaryJson(s, "C12345");
    for (const std::string& line : summaryBodyLines(s, "C12345")) text += line + "\n";
    FUZZ_REQUIRE(Name, !showsNonFinite(text), "the summary shows a figure that is not finite:\n" + text);
}

// The file shown directly: header and each row against the decoding.
void checkShown(FuzzProgram& program, const NamedKind& kind, bool detailed, bool textHasNonFinite) {
    ProgramState& ps = program.ps;
    ps.view.fileKind = kind.kind;
    ps.view.detailed = detailed;
    TextReader reader;
    FUZZ_REQUIRE(Name, openTextReader(reader, kind.name), "file not opened");
    // The rows and the summary both read this table, so it is freed only at the end of the
    // function, before checkFlow opens the same file through the same view.
    loadFileLines(ps.view.lineTable, reader);
    closeTextReader(reader);
    // Has to come before checkRows, which reads the header values from the view and compares the
    // rows above the list with what is drawn here.
    showFileHeader(ps.console, ps.view);
    std::string header = screenText(ps.console);
    FUZZ_REQUIRE(Name, textHasNonFinite || !showsNonFinite(header),
                 "header shows a figure that is not finite:\n" + header);
    checkRows(ps, textHasNonFinite);
    checkSummary(ps, textHasNonFinite);
    freeFileLines(ps.view.lineTable);
}

// The viewing flow with the keys of the input, then its printout.
void checkFlow(FuzzProgram& program, const NamedKind& kind, const std::string& keys, bool textHasNonFinite) {
    ProgramState& ps = program.ps;
    FrameLog log;
    // Attached before the flow starts, so that screens shown on the way are checked too and not
    // just the last one.
    log.attach(ps.console);
    // The detailed flag is not set here; the flow starts with the one checkShown put into the
    // view.
    ps.view.fileKind = kind.kind;
    ps.view.currentFileName = kind.name;
    FUZZ_REQUIRE(Name, openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"), "printout not opened");
    // The keys are queued beforehand, since nothing here can press one while openAndShowFile runs.
    pressFuzzKeys(program.rig->terminal, keys);
    openAndShowFile(ps.console, ps.view, ps.printoutStream);
    printDownloadFile(ps.console, ps.view, ps.printoutStream, kind.name);
    commitWriter(ps.printoutStream);
    // Even for such a file the flow and the printout have run by now; only the search of their
    // text is left out.
    if (textHasNonFinite) return;
    for (const std::string& frame : log.frames)
        FUZZ_REQUIRE(Name, !showsNonFinite(frame), "the viewer showed a figure that is not finite:\n" + frame);
    FUZZ_REQUIRE(Name, !showsNonFinite(readFileBytes("PRINTOUT.TXT")),
                 "the printout holds a figure that is not finite");
}

}  // namespace

void checkDownloadFile(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::uint8_t mode = in.byte();
    // The lowest two bits choose the kind and the next one the detailed layout, so the two vary
    // independently: mode 6 gives 6 % 4 = 2, the history file, and 6 & 4 = 4, detailed.
    const NamedKind& kind = Kinds[mode % 4];
    bool detailed = (mode & 4) != 0;
    std::string keys = in.part();
    std::string file = in.rest();
    // Taken from the raw bytes before anything is decoded, so a figure that turns non-finite only
    // through the program's own arithmetic is still reported.
    bool textHasNonFinite = showsNonFinite(file);
    FuzzProgram program;
    writeFileBytes(kind.name, file);
    checkShown(program, kind, detailed, textHasNonFinite);
    checkFlow(program, kind, keys, textHasNonFinite);
}
