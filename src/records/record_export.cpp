// Download files as rows of named columns, and the CSV and JSON Lines that carry them.
#include "records/record_export.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <utility>

#include "records/decoding.h"
#include "platform/folder_ops.h"
#include "platform/text_file.h"

namespace {

constexpr int SummaryLine = 5;
constexpr std::size_t Kind2SummaryFields = 10;
constexpr std::size_t HistorySummaryFields = 16;
constexpr int FirstEventCode = 100;

struct KindName {
    const char* extension;
    char letter;
    const char* title;
};

constexpr KindName DownloadKinds[] = {
    {"ERR", 'E', "an error file"},
    {"STR", 'S', "a start file"},
    {"HIS", 'H', "a history file"},
    {"OLD", 'O', "an old error file"},
};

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

// A field as written when it is a plain decimal number, else the number a reader takes
// from it, so the column always holds a number.
std::string numberText(const std::string& field) {
    std::string text = trimmed(field);
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    bool digits = false, point = false, clean = i < text.size();
    for (; i < text.size() && clean; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) digits = true;
        else if (text[i] == '.' && !point) point = true;
        else clean = false;
    }
    if (clean && digits && text.back() != '.') return text[0] == '+' ? text.substr(1) : text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", readNumber(field));
    return buffer;
}

std::string oneDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return std::string(buffer) == "-0.0" ? "0.0" : buffer;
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
std::string flameState(int flame, int modelIndex) { return trimmed(flameText(flame, modelIndex, Layout::Detailed)).substr(0, 1); }

}  // namespace

char downloadKindOfName(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    for (const KindName& kind : DownloadKinds)
        if (equalIgnoringCase(std::string_view(base).substr(dot + 1), kind.extension)) return kind.letter;
    return 0;
}

bool checkDownloadLines(const LineTable& table, char fileKindLetter, std::string& why) {
    const char* title = "a download file";
    for (const KindName& kind : DownloadKinds)
        if (kind.letter == fileKindLetter) title = kind.title;
    if (table.lineCount < SummaryLine) {
        why = table.lineCount == 0 ? std::string("not a download file (it is empty)")
                                   : "not a download file (it ends after line " + std::to_string(table.lineCount) +
                                         "; " + title + " begins with four header lines and a summary line)";
        return false;
    }
    std::size_t expected = fileKindLetter == 'H' ? HistorySummaryFields : Kind2SummaryFields;
    std::size_t found = splitFields(lineOf(table, SummaryLine)).size();
    if (found != expected) {
        why = "not a download file (line 5 has " + std::to_string(found) + " fields; the summary line of " + title +
              " has " + std::to_string(expected) + ")";
        return false;
    }
    return true;
}

const std::vector<std::string>& exportColumnNames() {
    static const std::vector<std::string> names = {
        "file",      "module_serial", "owner",         "heater_serial", "download_date", "record",
        "hours",     "hours_hms",     "state",         "event_or_error", "flame_reading", "flame_state",
        "coolant_c", "coolant_f",     "voltage",       "second_voltage", "switch",
    };
    return names;
}

std::vector<ExportRow> exportRows(const std::string& fileName, const LineTable& table, char fileKindLetter) {
    FileHeader header;
    parseFileHeader(header, table, fileKindLetter);
    const bool history = fileKindLetter == 'H';
    const Layout layout = history ? Layout::History : Layout::Short;
    std::vector<ExportRow> rows;
    for (int line = SummaryLine; line <= table.lineCount; ++line) {
        std::string lineText = lineOf(table, line);
        RecordValues v = splitRecordLine(lineText, fileKindLetter);
        std::vector<std::string> fields = splitFields(lineText);
        double celsius = fields.size() > 8 ? readNumber(fields[8]) : 0.0;
        rows.push_back(ExportRow{
            text(fileName),
            text(header.moduleSerial),
            text(header.owner),
            text(header.heaterSerial),
            text(header.downloadDate),
            number(std::to_string(line - SummaryLine)),
            number(numberText(v.totalHours)),
            text(formatHours(v.totalHours)),
            text(trimmed(stateText(v.state, layout))),
            text(eventOrError(v.code, layout)),
            number(history ? std::to_string(v.flame) : ""),
            text(history ? flameState(v.flame, header.modelIndex) : ""),
            number(oneDecimal(celsius)),
            number(oneDecimal(32.0 + 1.8 * celsius)),
            number(numberText(v.inputVoltage)),
            number(history ? numberText(v.secondVoltage) : ""),
            text(switchName(v.switchClass)),
        });
    }
    return rows;
}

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
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            out += f;
            continue;
        }
        out.push_back('"');
        for (char c : f) {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    return out + "\r\n";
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
