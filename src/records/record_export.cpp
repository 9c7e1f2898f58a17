// Download files as rows of named columns, and the CSV and JSON Lines that carry them.
#include "records/record_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string_view>
#include <utility>

#include "records/decoding.h"
#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "records/line_writers.h"
#include "platform/ascii.h"

namespace {

constexpr int FirstEventCode = 100;

std::string lineOf(const LineTable& table, int number) {
    if (number < 1 || number > table.lineCount || static_cast<std::size_t>(number) >= table.lines.size()) return "";
    std::string text = table.lines[static_cast<std::size_t>(number)];
    stripLineEnd(text);
    return text;
}

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

ExportValue text(std::string value) { return ExportValue{std::move(value), false}; }
// A number column; empty where the kind of file has no such value (null in JSON).
ExportValue number(std::string value) { return ExportValue{std::move(value), true}; }

// The number a field begins with (as the viewer reads it), in the form JSON and CSV
// readers take, digit for digit: no sign "+", no leading zeros ("007" is 7), a digit
// before and after the point (".5" is 0.5, "5." is 5). 0 for a field without a number;
// "" (null, an empty CSV field) for one past the largest number, which the viewer
// shows as 0.
std::string numberText(std::string_view field) {
    std::string text = leadingNumberText(field);
    if (text.empty()) return "0";
    std::size_t at = 0;
    std::string out;
    if (text[at] == '+' || text[at] == '-') {
        if (text[at] == '-') out.push_back('-');
        ++at;
    }
    std::size_t integer = at;
    while (at < text.size() && isAsciiDigit(text[at])) ++at;
    std::size_t firstSignificant = text.find_first_not_of('0', integer);
    if (firstSignificant == std::string::npos || firstSignificant >= at) out.push_back('0');
    else out.append(text, firstSignificant, at - firstSignificant);
    if (at < text.size() && text[at] == '.') {
        std::size_t fraction = ++at;
        while (at < text.size() && isAsciiDigit(text[at])) ++at;
        if (at > fraction) out.append(".").append(text, fraction, at - fraction);
    }
    out.append(text, at, std::string::npos);  // the exponent, as JSON writes it too
    if (!std::isfinite(std::strtod(out.c_str(), nullptr))) return "";
    return out;
}

// A computed value to one decimal, at any size; "" when it is not finite.
std::string oneDecimal(double value) {
    if (!std::isfinite(value)) return "";
    int n = std::snprintf(nullptr, 0, "%.1f", value);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.1f", value);
    text.resize(static_cast<std::size_t>(n));
    return text == "-0.0" ? "0.0" : text;
}

// From the Celsius value as exported; none where that has none.
std::string fahrenheitOf(const std::string& celsius) {
    if (celsius.empty()) return "";
    return oneDecimal(32.0 + 1.8 * std::strtod(celsius.c_str(), nullptr));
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

std::vector<ExportRow> exportRows(const std::string& fileName, const LineTable& table, FileKind kind,
                                  std::vector<int>* codes) {
    FileHeader header;
    parseFileHeader(header, table, kind);
    const bool history = kind == FileKind::History;
    const Layout layout = history ? Layout::History : Layout::Short;
    FileNames names{layout, header.modelIndex};
    std::vector<ExportRow> rows;
    rows.reserve(static_cast<std::size_t>(std::max(0, table.lineCount - SummaryLineNumber + 1)));
    if (codes != nullptr) codes->clear();
    for (int line = SummaryLineNumber; line <= table.lineCount; ++line) {
        std::vector<std::string> fields = splitFields(lineOf(table, line));
        RecordValues v = recordValuesOf(fields, kind);
        if (codes != nullptr) codes->push_back(v.code);
        const std::string celsius =
            numberText(fields.size() > LineFieldCoolant ? fields[LineFieldCoolant] : std::string());
        rows.push_back(ExportRow{
            text(fileName),
            text(header.moduleSerial),
            text(header.owner),
            text(header.heaterSerial),
            text(header.downloadDate),
            number(std::to_string(line - SummaryLineNumber)),
            number(numberText(v.totalHours)),
            text(formatHours(v.totalHours)),
            text(names.state(v.state)),
            text(names.eventOrError(v.code)),
            number(history ? std::to_string(v.flame) : ""),
            text(history ? names.flameState(v.flame) : ""),
            number(celsius),
            number(fahrenheitOf(celsius)),
            number(numberText(v.inputVoltage)),
            number(history ? numberText(v.secondVoltage) : ""),
            text(switchName(v.switchClass)),
        });
    }
    return rows;
}

namespace {

void appendCsvField(std::string& out, const std::string& f) {
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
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

void appendJsonString(std::string& out, const std::string& value) {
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
