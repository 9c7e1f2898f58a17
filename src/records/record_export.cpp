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
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

constexpr std::size_t LargestFiniteDigits = 308;  // an integer of more digits may be past a double

// The number a field begins with (as the viewer reads it), in the form JSON and CSV
// readers take, digit for digit: no sign "+", no leading zeros ("007" is 7), a digit
// before and after the point (".5" is 0.5, "5." is 5). 0 for a field without a number;
// "" (null, an empty CSV field) for one past the largest number, which the viewer
// shows as 0. Into `out`, emptied first.
void putNumberText(std::string& out, std::string_view field) {
    out.clear();
    std::string_view text = leadingNumber(field);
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

constexpr std::size_t FixedDoubleChars = 400;  // a double to one decimal, at any size

// A computed value to one decimal, at any size, into `out`; "" when it is not finite.
void putOneDecimal(std::string& out, double value) {
    out.clear();
    if (!std::isfinite(value)) return;
    char text[FixedDoubleChars];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    out.assign(written == "-0.0" ? std::string_view("0.0") : written);
}

// From the Celsius value as exported; none where that has none.
void putFahrenheit(std::string& out, const std::string& celsius) {
    out.clear();
    if (celsius.empty()) return;
    double value = 0.0;
    std::from_chars(celsius.data(), celsius.data() + celsius.size(), value);  // past a double: 0, as strtod
    putOneDecimal(out, 32.0 + 1.8 * value);
}

void putInteger(std::string& out, long long value) {
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.assign(text, static_cast<std::size_t>(result.ptr - text));
}

void putDigits(std::string& out, unsigned value, int width) {
    char text[12];
    auto result = std::to_chars(text, text + sizeof text, value);
    for (int n = static_cast<int>(result.ptr - text); n < width; ++n) out.push_back('0');
    out.append(text, static_cast<std::size_t>(result.ptr - text));
}

constexpr double TenthsPerHour = 36000.0;

// Decimal hours to "H:MM:SS.T", cut (never rounded) to the tenth of a second, as the
// viewer shows them.
void putHours(std::string& out, std::string_view field) {
    out.clear();
    double scaled = std::trunc(valueOf(leadingNumber(field)) * TenthsPerHour);
    // The count is taken as an unsigned 32-bit number; what no integer can hold counts 0.
    std::uint32_t t = 0;
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.2e18)
        t = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
    putDigits(out, t / 36000, 1);
    out.push_back(':');
    putDigits(out, (t / 600) % 60, 2);
    out.push_back(':');
    putDigits(out, (t / 10) % 60, 2);
    out.push_back('.');
    putDigits(out, t % 10, 1);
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

// The flame state letter as the detailed layout shows it ("G", "F" or "O").
std::string flameState(int flame, int modelIndex) {
    return trimmed(flameText(flame, modelIndex, Layout::Detailed)).substr(0, 1);
}

// The names of one file's codes, each made once: a file repeats a few codes many times.
class FileNames {
public:
    FileNames(Layout layout, int modelIndex) : layout_(layout), modelIndex_(modelIndex) {}
    const std::string& state(int code) {
        return cached(states_, code, [this](int c) { return trimmed(stateText(c, layout_)); });
    }
    const std::string& eventOrError(int code) {
        return cached(events_, code, [this](int c) { return ::eventOrError(c, layout_); });
    }
    const std::string& flameState(int flame) {
        return cached(flames_, flame, [this](int f) { return ::flameState(f, modelIndex_); });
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
        if (code < 0 || code >= Cached) return table.other = make(code);
        std::size_t at = static_cast<std::size_t>(code);
        if (!table.made[at]) {
            table.text[at] = make(code);
            table.made[at] = true;
        }
        return table.text[at];
    }
    Layout layout_;
    int modelIndex_;
    Table states_, events_, flames_;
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

// The rows of one file, each handed to `take` as views that hold until the next row.
class RowReader {
public:
    RowReader(const std::string& fileName, const LineTable& table, FileKind kind)
        : table_(table),
          kind_(kind),
          history_(kind == FileKind::History),
          header_(headerOf(table, kind)),
          names_(history_ ? Layout::History : Layout::Short, header_.modelIndex) {
        row_.text[FileColumn] = fileName;
        row_.text[ModuleSerialColumn] = header_.moduleSerial;
        row_.text[OwnerColumn] = header_.owner;
        row_.text[HeaterSerialColumn] = header_.heaterSerial;
        row_.text[DownloadDateColumn] = header_.downloadDate;
    }
    template <typename Take>
    void eachRow(Take take) {
        for (int line = SummaryLineNumber; line <= table_.lineCount; ++line) {
            const std::size_t at = static_cast<std::size_t>(line);
            readLine(at < table_.lines.size() ? std::string_view(table_.lines[at]) : std::string_view(),
                     line - SummaryLineNumber);
            take(static_cast<const ExportRowView&>(row_));
        }
    }
    int rowCount() const { return std::max(0, table_.lineCount - SummaryLineNumber + 1); }

private:
    static FileHeader headerOf(const LineTable& table, FileKind kind) {
        FileHeader header;
        parseFileHeader(header, table, kind);
        return header;
    }
    void readLine(std::string_view line, int number) {
        splitFieldViews(line, fields_);
        auto f = [this](std::size_t at) { return fieldAt(fields_, at); };
        const int code = recordCodeOf(f(CodeField));
        const int state = readInteger(f(StateField));
        const int flame = readInteger(f(FlameField));
        putInteger(t_.record, number);
        putNumberText(t_.hours, f(HoursField));
        putHours(t_.hms, f(HoursField));
        putNumberText(t_.celsius, f(CelsiusField));
        putFahrenheit(t_.fahrenheit, t_.celsius);
        putNumberText(t_.voltage, f(VoltageField));
        t_.flame.clear();
        t_.secondVoltage.clear();
        if (history_) {
            putInteger(t_.flame, flame);
            putNumberText(t_.secondVoltage, f(SecondVoltageField));
        }
        row_.code = code;
        auto& v = row_.text;
        v[RecordColumn] = t_.record;
        v[HoursColumn] = t_.hours;
        v[HmsColumn] = t_.hms;
        v[StateColumn] = names_.state(state);
        v[EventColumn] = names_.eventOrError(code);
        v[FlameColumn] = t_.flame;
        v[FlameStateColumn] = history_ ? std::string_view(names_.flameState(flame)) : std::string_view();
        v[CelsiusColumn] = t_.celsius;
        v[FahrenheitColumn] = t_.fahrenheit;
        v[VoltageColumn] = t_.voltage;
        v[SecondVoltageColumn] = t_.secondVoltage;
        v[SwitchColumn] = switchName(switchClassOf(kind_, code, state));
    }
    const LineTable& table_;
    FileKind kind_;
    bool history_;
    FileHeader header_;
    FileNames names_;
    std::vector<std::string_view> fields_;
    RowTexts t_;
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
    RowReader reader{fileName, table, kind};
    reader.eachRow(take);
}

void appendExportLines(std::string& out, const std::string& fileName, const LineTable& table, FileKind kind,
                       bool jsonLines) {
    RowReader reader{fileName, table, kind};
    std::string head;
    reader.eachRow([&](const ExportRowView& row) {
        if (head.empty()) head = jsonLines ? jsonHeaderTexts(row) : csvHeaderTexts(row);
        out += head;
        for (std::size_t i = HeaderColumns; i < ExportColumnCount; ++i) {
            if (jsonLines) {
                appendJsonValue(out, row, i);
                continue;
            }
            if (i > HeaderColumns) out.push_back(',');
            appendCsvField(out, row.text[i]);
        }
        out += jsonLines ? "}\n" : "\r\n";
    });
}

std::vector<ExportRow> exportRows(const std::string& fileName, const LineTable& table, FileKind kind,
                                  std::vector<int>* codes) {
    RowReader reader{fileName, table, kind};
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
