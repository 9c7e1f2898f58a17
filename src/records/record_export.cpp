// Download files as rows of named columns, and the CSV and JSON Lines that carry them.
#include "records/record_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <string_view>
#include <utility>

#include "records/decoding.h"
#include "records/export_numbers.h"
#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "records/line_writers.h"
#include "platform/ascii.h"

namespace {

constexpr int FirstEventCode = 100;

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t digitsFrom(std::string_view s, std::size_t at) {
    while (at < s.size() && isDigit(s[at])) ++at;
    return at;
}

// The longest decimal number the field begins with, leading white space passed over, as
// written (the text the viewer reads); empty when there is none.
std::string_view leadingNumber(std::string_view field) {
    std::size_t from = 0;
    while (from < field.size() && isSpace(field[from])) ++from;
    std::size_t at = from;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
    std::size_t integerEnd = digitsFrom(field, at);
    std::size_t end = integerEnd;
    bool digits = integerEnd > at;
    if (end < field.size() && field[end] == '.') {
        std::size_t fractionEnd = digitsFrom(field, end + 1);
        digits = digits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!digits) return {};
    if (end < field.size() && (field[end] == 'e' || field[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < field.size() && (field[exponent] == '+' || field[exponent] == '-')) ++exponent;
        std::size_t exponentEnd = digitsFrom(field, exponent);
        if (exponentEnd > exponent) end = exponentEnd;
    }
    return field.substr(from, end - from);
}

// The value of a number as leadingNumber gives it, 0 when it is past a double (as the
// viewer reads it). C locale whatever the user's.
double valueOf(std::string_view number) {
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0.0;
    return readDecimal(number, value) ? value : 0.0;
}

constexpr std::size_t LargestFiniteDigits = 308;  // an integer of more digits may be past a double

// True when the number is in the form putNumberText writes already: no sign "+", no
// leading zero, digits after a point, no exponent.
bool isPlainNumber(std::string_view text) {
    const std::size_t integer = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t integerEnd = digitsFrom(text, integer);
    if (integerEnd == integer || (text[integer] == '0' && integerEnd > integer + 1)) return false;
    if (text.size() > LargestFiniteDigits) return false;
    if (integerEnd == text.size()) return true;
    if (text[integerEnd] != '.') return false;
    const std::size_t fractionEnd = digitsFrom(text, integerEnd + 1);
    return fractionEnd > integerEnd + 1 && fractionEnd == text.size();
}

// The number a field begins with (leadingNumber, as the viewer reads it), in the form
// JSON and CSV readers take, digit for digit: no sign "+", no leading zeros ("007" is 7),
// a digit before and after the point (".5" is 0.5, "5." is 5). 0 for a field without a
// number; "" (null, an empty CSV field) for one past the largest number, which the viewer
// shows as 0. Into `out`, emptied first.
void putNumberText(std::string& out, std::string_view text) {
    if (isPlainNumber(text)) {
        out.assign(text);
        return;
    }
    out.clear();
    if (text.empty()) {
        out.push_back('0');
        return;
    }
    std::size_t at = 0;
    if (text[at] == '+' || text[at] == '-') {
        if (text[at] == '-') out.push_back('-');
        ++at;
    }
    std::size_t integer = at;
    at = digitsFrom(text, at);
    std::size_t firstSignificant = text.find_first_not_of('0', integer);
    if (firstSignificant == std::string_view::npos || firstSignificant >= at) out.push_back('0');
    else out.append(text.substr(firstSignificant, at - firstSignificant));
    const std::size_t integerDigits = out.size();
    if (at < text.size() && text[at] == '.') {
        std::size_t fraction = ++at;
        at = digitsFrom(text, at);
        if (at > fraction) out.append(".").append(text.substr(fraction, at - fraction));
    }
    out.append(text.substr(at));  // the exponent, as JSON writes it too
    const bool mayBePastDouble = at < text.size() || integerDigits > LargestFiniteDigits;
    if (mayBePastDouble && !std::isfinite(std::strtod(out.c_str(), nullptr))) out.clear();
}

// From the Celsius value as exported; none where that has none.
void putFahrenheit(std::string& out, const std::string& celsius) {
    out.clear();
    if (celsius.empty()) return;
    double value = 0.0;
    readDecimal(celsius, value);  // past a double: 0, as strtod
    appendOneDecimal(out, 32.0 + 1.8 * value);
}

void putInteger(std::string& out, long long value) {
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.assign(text, static_cast<std::size_t>(result.ptr - text));
}

constexpr double TenthsPerHour = 36000.0;
constexpr unsigned TenthsPerMinute = 600, TenthsPerSecond = 10, PerMinute = 60;

char* putTwoDigits(char* at, unsigned value) {
    *at++ = static_cast<char>('0' + value / 10);
    *at++ = static_cast<char>('0' + value % 10);
    return at;
}

// Decimal hours (leadingNumber's text) to "H:MM:SS.T", cut (never rounded) to the tenth
// of a second, as the viewer shows them.
void putHours(std::string& out, std::string_view number) {
    double scaled = std::trunc(valueOf(number) * TenthsPerHour);
    // The count is taken as an unsigned 32-bit number; what no integer can hold counts 0.
    std::uint32_t t = 0;
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.2e18)
        t = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
    char text[24];
    char* at = std::to_chars(text, text + sizeof text, t / static_cast<std::uint32_t>(TenthsPerHour)).ptr;
    *at++ = ':';
    at = putTwoDigits(at, (t / TenthsPerMinute) % PerMinute);
    *at++ = ':';
    at = putTwoDigits(at, (t / TenthsPerSecond) % PerMinute);
    *at++ = '.';
    *at++ = static_cast<char>('0' + t % TenthsPerSecond);
    out.assign(text, static_cast<std::size_t>(at - text));
}

const char* switchName(SwitchClass s) {
    switch (s) {
    case SwitchClass::Download: return "download";
    case SwitchClass::SwitchedOn: return "on";
    case SwitchClass::SwitchedOff: return "off";
    case SwitchClass::None: break;
    }
    return "";
}

std::string eventOrError(int code, Layout layout) {
    if (code >= FirstEventCode) return trimmed(eventText(code, layout));
    if (code != 0) return trimmed(errorText(code, Layout::Short));
    return "";
}

// The names of one file's codes, each made once: a file repeats a few codes many times.
class FileNames {
public:
    FileNames(Layout layout, TextConversion convert) : layout_(layout), convert_(convert) {}
    const std::string& state(int code) {
        return cached(states_, code, [this](int c) { return trimmed(stateText(c, layout_)); });
    }
    const std::string& eventOrError(int code) {
        return cached(events_, code, [this](int c) { return ::eventOrError(c, layout_); });
    }

private:
    static constexpr int Cached = 256;  // the codes a byte holds
    struct Table {
        std::array<std::string, Cached> text;
        std::array<bool, Cached> made{};
        std::string other;  // a code beyond a byte, made each time
    };
    template <typename Make>
    const std::string& cached(Table& table, int code, Make make) {
        if (code < 0 || code >= Cached) return table.other = converted(make(code));
        std::size_t at = static_cast<std::size_t>(code);
        if (!table.made[at]) {
            table.text[at] = converted(make(code));
            table.made[at] = true;
        }
        return table.text[at];
    }
    std::string converted(std::string text) const { return convert_ != nullptr ? convert_(text) : text; }
    Layout layout_;
    TextConversion convert_;
    Table states_, events_;
};

}  // namespace

const std::vector<std::string>& exportColumnNames() {
    static const std::vector<std::string> names = {
        "file",      "module_serial", "owner",   "heater_serial",  "download_date", "record",
        "hours",     "hours_hms",     "state",   "event_or_error", "flame_reading", "flame_state",
        "coolant_c", "coolant_f",     "voltage", "second_voltage", "switch",
    };
    return names;
}

namespace {

enum Column {
    FileColumn,
    ModuleSerialColumn,
    OwnerColumn,
    HeaterSerialColumn,
    DownloadDateColumn,
    RecordColumn,
    HoursColumn,
    HmsColumn,
    StateColumn,
    EventColumn,
    FlameColumn,
    FlameStateColumn,
    CelsiusColumn,
    FahrenheitColumn,
    VoltageColumn,
    SecondVoltageColumn,
    SwitchColumn,
};
constexpr int HeaderColumns = RecordColumn;  // the file's own texts, the same in each row

// The columns JSON writes bare.
constexpr std::array<bool, ExportColumnCount> NumberColumns = {
    false, false, false, false, false, true, true, false, false, false, true, false, true, true, true, true, false,
};

// The fields a record line's values come from.
constexpr std::size_t HoursField = LineFieldTotalHours, CodeField = LineFieldCode, StateField = LineFieldState,
                      FlameField = LineFieldFlame, CelsiusField = LineFieldCoolant, VoltageField = LineFieldVoltage,
                      SecondVoltageField = LineFieldSecondVoltage;

// Field `at` of a line's fields, empty when the line has fewer.
std::string_view fieldAt(const std::vector<std::string_view>& fields, std::size_t at) {
    return at < fields.size() ? fields[at] : std::string_view();
}

// The texts a row makes, kept from row to row so that their room is taken once.
struct RowTexts {
    std::string record, hours, hms, flame, celsius, fahrenheit, voltage, secondVoltage;
};

// The texts of the file's own that every row repeats, converted once.
struct HeadTexts {
    std::string fileName, moduleSerial, owner, heaterSerial, downloadDate;
};

HeadTexts headTextsOf(const std::string& fileName, const FileHeader& header, TextConversion convert) {
    HeadTexts h{fileName, header.moduleSerial, header.owner, header.heaterSerial, header.downloadDate};
    if (convert == nullptr) return h;
    for (std::string* text : {&h.fileName, &h.moduleSerial, &h.owner, &h.heaterSerial, &h.downloadDate})
        *text = convert(*text);
    return h;
}

FileHeader headerOf(const std::vector<LineEntry>& entries, FileKind kind) {
    FileHeader header;
    parseFileHeader(header, entries, kind);
    return header;
}

// The rows of one file, each handed to `take` as views that hold until the next row.
class RowReader {
public:
    RowReader(const std::string& fileName, const std::vector<LineEntry>& entries, FileKind kind,
              TextConversion convert = nullptr)
        : entries_(entries),
          kind_(kind),
          history_(kind == FileKind::History),
          header_(headerOf(entries, kind)),
          head_(headTextsOf(fileName, header_, convert)),
          names_(history_ ? Layout::History : Layout::Short, convert) {
        row_.text[FileColumn] = head_.fileName;
        row_.text[ModuleSerialColumn] = head_.moduleSerial;
        row_.text[OwnerColumn] = head_.owner;
        row_.text[HeaterSerialColumn] = head_.heaterSerial;
        row_.text[DownloadDateColumn] = head_.downloadDate;
    }
    template <typename Take>
    void eachRow(Take take) {
        for (std::size_t at = SummaryLineNumber - 1; at < entries_.size(); ++at) {
            readLine(entries_[at].text, static_cast<int>(at) - (SummaryLineNumber - 1));
            take(static_cast<const ExportRowView&>(row_));
        }
    }
    int rowCount() const { return std::max(0, static_cast<int>(entries_.size()) - SummaryLineNumber + 1); }

private:
    void readLine(std::string_view line, int number) {
        splitFieldViews(line, fields_);
        auto f = [this](std::size_t at) { return fieldAt(fields_, at); };
        const int code = recordCodeOf(f(CodeField));
        const int state = readInteger(f(StateField));
        const int flame = readInteger(f(FlameField));
        const std::string_view hours = leadingNumber(f(HoursField));
        putInteger(t_.record, number);
        putNumberText(t_.hours, hours);
        putHours(t_.hms, hours);
        putNumberText(t_.celsius, leadingNumber(f(CelsiusField)));
        putFahrenheit(t_.fahrenheit, t_.celsius);
        putNumberText(t_.voltage, leadingNumber(f(VoltageField)));
        t_.flame.clear();
        t_.secondVoltage.clear();
        if (history_) {
            putInteger(t_.flame, flame);
            putNumberText(t_.secondVoltage, leadingNumber(f(SecondVoltageField)));
        }
        row_.code = code;
        auto& v = row_.text;
        v[RecordColumn] = t_.record;
        v[HoursColumn] = t_.hours;
        v[HmsColumn] = t_.hms;
        v[StateColumn] = names_.state(state);
        v[EventColumn] = names_.eventOrError(code);
        v[FlameColumn] = t_.flame;
        flameLetter_ = flameLetter(flame, header_.modelIndex);
        v[FlameStateColumn] = history_ ? std::string_view(&flameLetter_, 1) : std::string_view();
        v[CelsiusColumn] = t_.celsius;
        v[FahrenheitColumn] = t_.fahrenheit;
        v[VoltageColumn] = t_.voltage;
        v[SecondVoltageColumn] = t_.secondVoltage;
        v[SwitchColumn] = switchName(switchClassOf(kind_, code, state));
    }
    const std::vector<LineEntry>& entries_;
    FileKind kind_;
    bool history_;
    FileHeader header_;
    HeadTexts head_;
    FileNames names_;
    std::vector<std::string_view> fields_;
    RowTexts t_;
    char flameLetter_ = ' ';
    ExportRowView row_;
};

void appendCsvField(std::string& out, std::string_view f);

std::string csvHeaderTexts(const ExportRowView& row) {
    std::string out;
    for (int i = 0; i < HeaderColumns; ++i) {
        appendCsvField(out, row.text[static_cast<std::size_t>(i)]);
        out.push_back(',');
    }
    return out;
}

const std::array<std::string, ExportColumnCount>& jsonKeys() {
    static const std::array<std::string, ExportColumnCount> keys = [] {
        std::array<std::string, ExportColumnCount> k;
        for (std::size_t i = 0; i < k.size(); ++i) {
            k[i].assign(1, i == 0 ? '{' : ',');
            appendJsonString(k[i], exportColumnNames()[i]);
            k[i] += ":";
        }
        return k;
    }();
    return keys;
}

void appendJsonValue(std::string& out, const ExportRowView& row, std::size_t i) {
    out += jsonKeys()[i];
    if (!NumberColumns[i]) appendJsonString(out, row.text[i]);
    else if (row.text[i].empty()) out += "null";
    else out += row.text[i];
}

std::string jsonHeaderTexts(const ExportRowView& row) {
    std::string out;
    for (std::size_t i = 0; i < HeaderColumns; ++i) appendJsonValue(out, row, i);
    return out;
}

}  // namespace

void forEachExportRow(const std::string& fileName, const LineTable& table, FileKind kind,
                      const std::function<void(const ExportRowView&)>& take) {
    const std::vector<LineEntry> entries = tableEntries(table);
    RowReader reader{fileName, entries, kind};
    reader.eachRow(take);
}

namespace {

constexpr std::size_t RowTextsRoom = 160;  // what a row takes besides the file's texts, as a rule

// A CSV row's texts: the numbers, hours and switch names are never quoted.
constexpr std::array<bool, ExportColumnCount> MayNeedQuotes = {
    true, true, true, true, true, false, false, false, true, true, false, true, false, false, false, false, false,
};

// Room for `more` bytes, taken at once; the room still at least doubles as it grows.
void roomFor(std::string& out, std::size_t more) {
    if (out.capacity() - out.size() < more) out.reserve(std::max(out.size() + more, 2 * out.capacity()));
}

void appendCsvRow(std::string& out, const ExportRowView& row) {
    for (std::size_t i = HeaderColumns; i < ExportColumnCount; ++i) {
        if (i > HeaderColumns) out.push_back(',');
        if (MayNeedQuotes[i]) appendCsvField(out, row.text[i]);
        else out += row.text[i];
    }
    out += "\r\n";
}

void appendJsonRow(std::string& out, const ExportRowView& row) {
    for (std::size_t i = HeaderColumns; i < ExportColumnCount; ++i) appendJsonValue(out, row, i);
    out += "}\n";
}

}  // namespace

void appendExportLines(std::string& out, const std::string& fileName, const std::vector<LineEntry>& entries,
                       FileKind kind, bool jsonLines, TextConversion convert) {
    RowReader reader{fileName, entries, kind, convert};
    std::string head;
    reader.eachRow([&](const ExportRowView& row) {
        if (head.empty()) {
            head = jsonLines ? jsonHeaderTexts(row) : csvHeaderTexts(row);
            roomFor(out, static_cast<std::size_t>(reader.rowCount()) * (head.size() + RowTextsRoom));
        }
        out += head;
        if (jsonLines) appendJsonRow(out, row);
        else appendCsvRow(out, row);
    });
}

std::vector<ExportRow> exportRows(const std::string& fileName, const LineTable& table, FileKind kind,
                                  std::vector<int>* codes) {
    const std::vector<LineEntry> entries = tableEntries(table);
    RowReader reader{fileName, entries, kind};
    std::vector<ExportRow> rows;
    rows.reserve(static_cast<std::size_t>(reader.rowCount()));
    if (codes != nullptr) codes->clear();
    reader.eachRow([&](const ExportRowView& view) {
        if (codes != nullptr) codes->push_back(view.code);
        ExportRow row;
        row.reserve(ExportColumnCount);
        for (std::size_t i = 0; i < ExportColumnCount; ++i)
            row.push_back(ExportValue{std::string(view.text[i]), NumberColumns[i]});
        rows.push_back(std::move(row));
    });
    return rows;
}

namespace {

bool needsQuotes(std::string_view f) {
    for (char c : f)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

void appendCsvField(std::string& out, std::string_view f) {
    if (!needsQuotes(f)) {
        out += f;
        return;
    }
    out.push_back('"');
    for (char c : f) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

void appendJsonString(std::string& out, std::string_view value) {
    out.push_back('"');
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

std::string csvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendCsvField(out, fields[i]);
    }
    return out + "\r\n";
}

void appendCsvLine(std::string& out, const ExportRow& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendCsvField(out, row[i].text);
    }
    out += "\r\n";
}

std::string jsonLine(const std::vector<std::string>& names, const ExportRow& row) {
    std::string out = "{";
    for (std::size_t i = 0; i < names.size() && i < row.size(); ++i) {
        if (i > 0) out += ",";
        appendJsonString(out, names[i]);
        out += ":";
        if (row[i].number && !row[i].text.empty()) out += row[i].text;
        else if (row[i].number) out += "null";
        else appendJsonString(out, row[i].text);
    }
    return out + "}\n";
}
