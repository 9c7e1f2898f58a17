// The summary of one download: counts, extremes and chart points from the record lines,
// each line decoded as the viewer decodes its row.
#include "records/download_summary.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "records/decoding.h"
#include "records/finite_figures.h"

namespace {

constexpr int FirstRecordLine = 6;  // line 5, the summary line, is the module at download time
// Both minimums exceed CoolantField, so once summarizeDownload has checked the count, addRecord
// can index fields 3 and 8 without a test of its own.
constexpr std::size_t Kind2RecordFields = 10;
constexpr std::size_t HistoryRecordFields = 13;
constexpr std::size_t HoursField = 3;
constexpr std::size_t CoolantField = 8;
constexpr int FirstEventCode = 100;
constexpr int HistoryEvents[] = {100, 101, 102, 103, 104, 105};  // Powered On to Jumper

// True when the field begins (after blanks) with a decimal number: a blank field, the
// file's way of writing "no value", holds none.
bool holdsNumber(std::string_view field) {
    // Only the start of the field is tested: " -.5" and "12abc" pass, while "-" or "." fails for
    // want of a digit.
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    if (i < field.size() && field[i] == '.') ++i;
    return i < field.size() && field[i] >= '0' && field[i] <= '9';
}

// The test for count 0 lets the first value set both extremes, which start at 0 and would
// otherwise keep a minimum of 0 against readings such as 12.4. Strict comparisons leave a tie with
// the hours recorded first.
void addReading(ReadingFigures& r, double value, double hours, double& sum) {
    if (r.count == 0 || value < r.minimum) {
        r.minimum = value;
        r.minimumHours = hours;
    }
    if (r.count == 0 || value > r.maximum) {
        r.maximum = value;
        r.maximumHours = hours;
    }
    ++r.count;
    sum += value;
}

// The search merges repeats, so a code has one entry in its list. An entry seeded with count 0
// takes the hours of its first occurrence as they are; after that only higher hours replace them,
// whatever order the records come in.
void countCode(std::vector<CodeCount>& counts, int code, const std::string& name, double hours) {
    for (CodeCount& c : counts) {
        if (c.code != code) continue;
        if (c.count == 0 || hours > c.lastHours) c.lastHours = hours;
        ++c.count;
        return;
    }
    counts.push_back(CodeCount{name, code, 1, hours});
}

// Sums kept beside the figures until the means are taken.
struct ReadingSums {
    double celsius = 0.0, fahrenheit = 0.0, voltage = 0.0, second = 0.0;
};

void finishMean(ReadingFigures& r, double sum) { r.mean = r.count > 0 ? finiteOrZero(sum / r.count) : 0.0; }

bool isErrorCode(int code) { return code != 0 && code < FirstEventCode; }

// Takes the raw fields beside the decoded values because a decoded number cannot show that its
// field was blank. The header must be parsed by now, since the flame classing uses its modelIndex.
void addRecord(DownloadSummary& s, ReadingSums& sums, const std::vector<std::string>& fields, const RecordValues& v) {
    const bool history = s.fileKind == FileKind::History;
    const Layout layout = history ? Layout::History : Layout::Short;
    RecordPoint p;
    p.hours = readNumber(fields[HoursField]);
    // recordCount does not yet include this record, so 0 marks the first one; raised earlier, it
    // would leave firstHours at 0 for positive hours.
    if (s.recordCount == 0 || p.hours < s.firstHours) s.firstHours = p.hours;
    if (s.recordCount == 0 || p.hours > s.lastHours) s.lastHours = p.hours;
    ++s.recordCount;
    p.isError = isErrorCode(v.code);
    if (p.isError) countCode(s.errors, v.code, trimBlanks(errorText(v.code, Layout::Short)), p.hours);
    // Code 0 enters neither list; 7 goes to the errors, 103 to the events.
    if (history && v.code >= FirstEventCode)
        countCode(s.events, v.code, trimBlanks(eventText(v.code, layout)), p.hours);
    if (!history) countCode(s.states, v.state, trimBlanks(stateText(v.state, layout)), p.hours);
    if (holdsNumber(fields[CoolantField])) {
        p.hasCoolant = true;
        p.coolantCelsius = v.celsius;
        addReading(s.coolantCelsius, v.celsius, p.hours, sums.celsius);
        addReading(s.coolantFahrenheit, v.fahrenheit, p.hours, sums.fahrenheit);
    }
    if (holdsNumber(v.inputVoltage)) {
        p.hasVoltage = true;
        p.voltage = readNumber(v.inputVoltage);
        addReading(s.inputVoltage, p.voltage, p.hours, sums.voltage);
    }
    if (history && holdsNumber(v.secondVoltage))
        addReading(s.secondVoltage, readNumber(v.secondVoltage), p.hours, sums.second);
    if (history) {
        // The second character of the Detailed text decides the class: G is good, F is fair and
        // whatever else counts as over.
        char letter = flameText(v.flame, s.header.modelIndex, Layout::Detailed)[1];
        int& classCount = letter == 'G' ? s.flameGood : letter == 'F' ? s.flameFair : s.flameOver;
        ++classCount;
    }
    s.points.push_back(p);
}

void sortCounts(DownloadSummary& s) {
    // Equal counts fall back to the code, so the order is fixed: code 20 five times and codes 12
    // and 4 three times each give 20, 4, 12.
    std::sort(s.errors.begin(), s.errors.end(), [](const CodeCount& a, const CodeCount& b) {
        return a.count != b.count ? a.count > b.count : a.code < b.code;
    });
    auto byCode = [](const CodeCount& a, const CodeCount& b) { return a.code < b.code; };
    std::sort(s.events.begin(), s.events.end(), byCode);
    std::sort(s.states.begin(), s.states.end(), byCode);
}

}  // namespace

DownloadSummary summarizeDownload(const LineTable& table, FileKind kind) {
    DownloadSummary s;
    s.fileKind = kind;
    parseFileHeader(s.header, table, kind);
    const bool history = kind == FileKind::History;
    s.hasFlameClasses = history;
    // Seeding with count 0 keeps these events listed when none occurred; countCode then raises
    // their entries and appends other codes.
    if (history)
        for (int code : HistoryEvents)
            s.events.push_back(CodeCount{trimBlanks(eventText(code, Layout::History)), code, 0, 0.0});
    const std::size_t needed = history ? HistoryRecordFields : Kind2RecordFields;
    ReadingSums sums;
    for (int line = FirstRecordLine; line <= table.lineCount; ++line) {
        std::string text = tableLine(table, line);
        std::vector<std::string> fields = splitFields(text);
        // The size test comes first so that HoursField is in range. A line without hours cannot be
        // placed in the span, so it is only counted.
        if (fields.size() < needed || !holdsNumber(fields[HoursField])) {
            ++s.unreadableLines;
            continue;
        }
        addRecord(s, sums, fields, splitRecordLine(text, kind));
    }
    finishMean(s.coolantCelsius, sums.celsius);
    finishMean(s.coolantFahrenheit, sums.fahrenheit);
    finishMean(s.inputVoltage, sums.voltage);
    finishMean(s.secondVoltage, sums.second);
    sortCounts(s);
    return s;
}

const char* downloadKindTitle(FileKind kind) {
    switch (kind) {
    case FileKind::Error: return "ERROR FILE";
    case FileKind::OldError: return "OLD ERROR FILE";
    case FileKind::Start: return "START FILE";
    default: return "HISTORY FILE";
    }
}
