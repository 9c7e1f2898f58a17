// Download file fields to display texts: numbers, hours, the state, event, error and flame
// names of each layout, and the row of columns built from them.
#include "records/decoding.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/text_file.h"
#include "records/finite_figures.h"
#include "platform/ascii.h"
#include "records/line_writers.h"

namespace {

// Text from a download file passes through here in two stages. splitFields cuts a line at its
// commas and recordValuesOf turns the fields into typed values; recordRowText then builds one
// display row from those values with the state, event, error and flame functions. parseFileHeader
// treats the opening lines the same way and derives the model and voltage indexes. Damaged or
// absent input becomes empty text, 0 or a value held at a limit instead of an error. The name
// tables are constant, so calls share no changing state.
constexpr int CodeHighBitsFrom = 128;  // history error codes carry flags above bit 4
// Code 133 becomes 133 & 31 = 5.
constexpr int CodeLowBitsMask = 31;
constexpr int FirstEventCode = 100;
constexpr double TenthsPerHour = 36000.0;

// History files are classified by these codes, other kinds by the state numbers below. The two
// sets overlap in meaning but not in value, except for 0.
constexpr int CodeDownload = 0;
constexpr int CodeSwitchedOn = 101;
constexpr int CodeSwitchedOff = 102;
constexpr int StateDownload = 0;
constexpr int StateSwitchedOn = 8;
constexpr int StateSwitchedOff = 9;

// Takes a plain char of any value, unlike std::isspace, which is undefined for negative ones, and
// does not depend on the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t skipSpace(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

// Since splitting yields no empty fields, an empty result here means that the line had too few
// fields.
std::string fieldOr(const std::vector<std::string>& fields, std::size_t index) {
    return index < fields.size() ? fields[index] : std::string();
}

// Two hexadecimal digits, or 0 for anything else (a damaged field must not pick a model).
int configByteOf(const std::string& text) {
    // The length is checked first because both characters are read next. "38" gives 3 * 16 + 8 =
    // 56.
    if (text.size() != 2) return 0;
    int high = hexDigitValue(text[0]);
    int low = hexDigitValue(text[1]);
    if (high < 0 || low < 0) return 0;
    return high * 16 + low;
}

// The result is cut at 31 characters, so this suits short formats with one unsigned number.
std::string format(const char* fmt, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

std::string formatSigned(const char* fmt, int value) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

// Names of the STATE column; nullptr where the code is shown as a number.
struct StateName {
    int state;
    const char* shortText;
    const char* historyText;
    const char* detailedText;
};

// Short and history texts are 12 characters wide and detailed ones 11, padded so that the columns
// after them line up. State numbers are separate from event codes: state 101 is "Off", while event
// 101 is "Switched On".
constexpr StateName StateNames[] = {
    {0, "Download    ", "Download    ", "Download   "},
    {1, "Standby     ", nullptr, nullptr},
    {2, "Pre Check   ", nullptr, nullptr},
    {3, "Ignition    ", nullptr, nullptr},
    {4, "First Stage ", nullptr, nullptr},
    {5, "Full Output ", nullptr, nullptr},
    {6, "Purge       ", nullptr, nullptr},
    {7, "Error       ", nullptr, nullptr},
    {8, "Switched On ", nullptr, nullptr},
    {9, "Switched Off", nullptr, nullptr},
    {10, "Cycled On   ", nullptr, nullptr},
    {11, "Cycled Off  ", nullptr, nullptr},
    {12, "Shutdown    ", nullptr, nullptr},
    {13, "Check       ", nullptr, nullptr},
    {100, nullptr, "            ", "           "},
    {101, nullptr, "Off         ", "Off        "},
    {102, nullptr, "On          ", "On         "},
    {103, nullptr, "Standby     ", "Standby    "},
    {104, nullptr, "Pre Run     ", "Pre Run    "},
    {105, nullptr, "Pre Check   ", "Pre Check  "},
    {106, nullptr, "Ignition    ", "Ignition   "},
    {107, nullptr, "Run         ", "Run        "},
    {108, nullptr, "Re Ignition ", "Re Ignition"},
    {109, nullptr, "Purge       ", "Purge      "},
    {110, nullptr, "Shutdown    ", "Shutdown   "},
};

struct CodeName {
    int code;
    const char* text;
};

constexpr CodeName EventNames[] = {
    {100, "Powered On  "}, {101, "Switched On "}, {102, "Switched Off"},
    {103, "Cycled On   "}, {104, "Cycled Off  "}, {105, "Jumper      "},
};

// Each text is 18 characters wide, the same as the blank and the "UEC" fallback in errorText.
constexpr CodeName ErrorNames[] = {
    {1, "Start (1)         "},  {2, "Flame Out (2)     "},  {3, "Coolant Flow (3)  "},  {4, "Overheat (4)      "},
    {5, "Voltage (5)       "},  {6, "Flame Sensor (6)  "},  {7, "Temp Sensor (7)   "},  {8, "Fuel Pump (8)     "},
    {9, "Compressor (9)    "},  {10, "Ignition Coil (10)"}, {11, "Coolant Pump (11) "}, {12, "Blower (12)       "},
    {13, "Sleeper Fan (13)  "},
};

struct FlameLimits {
    // Inclusive: a reading equal to this limit still counts as G.
    int lower;
    // Inclusive: the highest reading that counts as F.
    int upper;
};

// Indexed by the three-bit model index, so it needs eight rows. Where both limits are 0, a reading
// is G up to 0 and O above it.
constexpr FlameLimits FlameLimitsByModel[] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {164, 177}, {162, 176},
};

constexpr const char* ModelLabels[] = {"Mod 0", "Mod 1", "Mod 2", "Mod 3", "Mod 4", "Mod 5", "Mod 6", "RM250/3100"};
constexpr const char* VoltageLabels[] = {"24V", "12V"};

const char* prefixFor(Layout layout) { return layout == Layout::Detailed ? " " : "      "; }

// A null result tells the caller to show the code as a number.
const char* findName(const CodeName* names, std::size_t count, int code) {
    for (std::size_t i = 0; i < count; ++i)
        if (names[i].code == code) return names[i].text;
    return nullptr;
}

// Sized to the text: a damaged file's huge temperature is shown whole, pushing the rest
// of the row to the right like any other wide value.
std::string formatCelsiusPair(const char* fmt, double celsius, double fahrenheit) {
    // The first call writes nothing and returns the length needed; the second fills a buffer with
    // one more place for the closing NUL, which the resize then drops.
    int n = std::snprintf(nullptr, 0, fmt, celsius, fahrenheit);
    if (n <= 0) return std::string();
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), fmt, celsius, fahrenheit);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::string formatField(const char* fmt, const std::string& field) {
    // The 32 spare bytes hold the padding, the format's own blanks and the closing NUL. A width
    // such as %13s is a minimum, so a longer field is not cut.
    std::vector<char> text(field.size() + 32);
    std::snprintf(text.data(), text.size(), fmt, field.c_str());
    return text.data();
}

}  // namespace

Layout layoutFor(FileKind kind, bool detailedView) {
    if (kind != FileKind::History) return Layout::Short;
    return detailedView ? Layout::Detailed : Layout::History;
}

namespace {

constexpr std::uint64_t EachByte = 0x0101010101010101;
constexpr std::uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::size_t WordBytes = sizeof(std::uint64_t);

// The high bit of each byte of the eight at `at` that is a comma, and no other bit.
std::uint64_t commasAt(const char* at) {
    std::uint64_t word = 0;
    // Copying avoids an unaligned read. The caller must ensure that eight bytes are readable at
    // this address.
    std::memcpy(&word, at, WordBytes);
    word ^= EachByte * static_cast<unsigned char>(',');  // a comma is now a zero byte
    // Adding 0x7F to the low seven bits sets a byte's high bit exactly when those bits are not all
    // zero. The largest sum is 0xFE, so nothing carries into the next byte and each byte is tested
    // on its own.
    const std::uint64_t nonZeroLow = (word & LowSevenBits) + LowSevenBits;
    // The word itself adds bytes whose high bit was already set. A comma ends as 0x7F before the
    // complement and gives 0x80; 'A' becomes 0x6D, then 0xEC, and gives 0.
    return ~(nonZeroLow | word | LowSevenBits);
}

// The fields between commas, eight bytes at a time where the bytes' order allows it.
class FieldSplitter {
public:
    // Holds a view and a reference, so both the line's text and the vector must outlive the
    // splitter. start_ is not reset, so one object splits one line.
    FieldSplitter(std::string_view line, std::vector<std::string_view>& fields) : line_(line), fields_(fields) {}
    void split() {
        std::size_t at = 0;
        // The lowest set bit marks the earliest comma only when the first byte in memory is the
        // lowest of the word.
        if constexpr (std::endian::native == std::endian::little) {
            // A comma in the third byte sets bit 23, and 23 / 8 = 2 is its offset. Clearing the
            // lowest set bit then moves on to the next comma, so fields come out in order.
            for (; at + WordBytes <= line_.size(); at += WordBytes)
                for (std::uint64_t commas = commasAt(line_.data() + at); commas != 0; commas &= commas - 1)
                    fieldUpTo(at + static_cast<std::size_t>(std::countr_zero(commas)) / 8);
        }
        // Takes the last bytes that do not fill a word, or the whole line on a big-endian machine.
        for (; at < line_.size(); ++at)
            if (line_[at] == ',') fieldUpTo(at);
        // The last field has no comma after it, so the end of the line closes it. After a trailing
        // comma this adds nothing.
        fieldUpTo(line_.size());
    }

private:
    void fieldUpTo(std::size_t comma) {
        // With "12,,7" the second comma finds start_ already at its own position and adds nothing,
        // leaving "12" and "7". A value left blank therefore moves the later ones down by one
        // index.
        if (comma > start_) fields_.push_back(line_.substr(start_, comma - start_));
        start_ = comma + 1;
    }
    std::string_view line_;
    std::vector<std::string_view>& fields_;
    std::size_t start_ = 0;
};

}  // namespace

void splitFieldViews(std::string_view line, std::vector<std::string_view>& fields) {
    // Clearing keeps the vector's capacity, so a caller can reuse it from line to line without new
    // allocations. The views stay valid only as long as the line's text.
    fields.clear();
    // LF must go before CR, because the CR of a CR LF pair is the last character only once the LF
    // is gone.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FieldSplitter(line, fields).split();
}

std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string_view> views;
    splitFieldViews(line, views);
    return std::vector<std::string>(views.begin(), views.end());
}

std::string leadingNumberText(std::string_view field) {
    std::size_t i = skipSpace(field);
    std::string number;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) number.push_back(field[i++]);
    std::size_t digits = 0;
    while (i < field.size() && isAsciiDigit(field[i])) {
        number.push_back(field[i++]);
        ++digits;
    }
    if (i < field.size() && field[i] == '.') {
        number.push_back(field[i++]);
        while (i < field.size() && isAsciiDigit(field[i])) {
            number.push_back(field[i++]);
            ++digits;
        }
    }
    // A lone sign or point is not a number, while ".5" and "5." both are.
    if (digits == 0) return std::string();
    // The exponent is taken only when a digit follows it: "12e" and "12e+" both give "12".
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < field.size() && (field[j] == '+' || field[j] == '-')) ++j;
        if (j < field.size() && isAsciiDigit(field[j])) {
            number.append(field.substr(i, j - i));
            while (j < field.size() && isAsciiDigit(field[j])) number.push_back(field[j++]);
        }
    }
    return number;
}

double readNumber(std::string_view field) {
    // strtod needs a closing NUL, which a view does not promise. The filter also keeps from it the
    // forms it would accept beyond decimals: "0x10" reads as 0, and so do "inf" and "nan".
    std::string number = leadingNumberText(field);
    if (number.empty()) return 0.0;
    return finiteOrZero(std::strtod(number.c_str(), nullptr));  // a number that overflows reads as 0
}

int readInteger(std::string_view field) {
    std::size_t i = skipSpace(field);
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long long value = 0;
    while (i < field.size() && isAsciiDigit(field[i])) {
        // Growth stops once the value is past INT_MAX + 1, so the 64-bit number cannot overflow
        // however many digits follow. The margin of one lets INT_MIN be read exactly.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (field[i] - '0');
        ++i;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string tableLine(const LineTable& table, int number) {
    // Lines count from 1 and slot 0 is not a line. The number is checked against both the stated
    // count and the texts really held.
    if (number < 1 || number > table.lineCount || static_cast<std::size_t>(number) >= table.lines.size())
        return std::string();
    std::string text = table.lines[static_cast<std::size_t>(number)];
    stripLineEnd(text);
    return text;
}

std::string trimBlanks(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<LineEntry> tableEntries(const LineTable& table) {
    std::vector<LineEntry> entries;
    // A negative count turned into size_t would ask for an enormous reservation.
    entries.reserve(static_cast<std::size_t>(std::max(0, table.lineCount)));
    for (int i = 1; i <= table.lineCount && static_cast<std::size_t>(i) < table.lines.size(); ++i) {
        std::string_view text = table.lines[static_cast<std::size_t>(i)];
        // Only the LF is taken off and recorded here; a CR before it stays in the text until
        // entryLine removes it. The views last as long as the table's texts are unchanged.
        const bool lineEnd = !text.empty() && text.back() == '\n';
        if (lineEnd) text.remove_suffix(1);
        entries.push_back(LineEntry{text, lineEnd});
    }
    return entries;
}

std::string_view entryLine(const LineEntry& entry) {
    std::string_view text = entry.text;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

void parseFileHeader(FileHeader& header, const LineTable& table, FileKind kind) {
    parseFileHeader(header, tableEntries(table), kind);
}

void parseFileHeader(FileHeader& header, const std::vector<LineEntry>& entries, FileKind kind) {
    auto line = [&](int number) {
        // Line numbers start at 1 and entries at 0. A number of 0 would wrap to a huge index and
        // give empty text.
        const std::size_t at = static_cast<std::size_t>(number - 1);
        return at < entries.size() ? std::string(entryLine(entries[at])) : std::string();
    };
    // Clears what an earlier file left, so fields that this kind of file does not fill hold their
    // defaults.
    header = FileHeader{};
    header.owner = line(1);
    header.downloadDate = line(2);
    header.heaterSerial = line(3);
    header.moduleSerial = line(4);
    std::vector<std::string> fields = splitFields(line(SummaryLineNumber));
    header.totalCycles = fieldOr(fields, LineFieldCycles);
    header.flameHours = fieldOr(fields, LineFieldFlameHours);
    header.totalHours = fieldOr(fields, LineFieldTotalHours);
    double total = readNumber(header.totalHours);
    // Flame hours as a whole percentage of total hours: 120 of 480 gives 25. The test avoids
    // dividing by a zero or unreadable total, and a product that overflows gives 0.
    header.dutyCycle = total > 0.0 ? finiteOrZero(roundHalfAway(readNumber(header.flameHours) * 100.0 / total)) : 0.0;
    if (kind != FileKind::History) return;
    header.powerHours = fieldOr(fields, LineFieldPowerHours);
    header.firmwareVersion = fieldOr(fields, LineFieldFirmware);
    header.configText = fieldOr(fields, LineFieldConfiguration);
    header.configByte = configByteOf(header.configText);
    // Bits 2 to 4 choose the model and bit 5 the voltage. For "38", which is 56, that is model 6
    // and voltage index 1, "12V".
    header.modelIndex = (header.configByte >> 2) & 7;
    header.voltageIndex = (header.configByte >> 5) & 1;
}

SwitchClass switchClassOf(FileKind kind, int code, int state) {
    // One key is compared with the numbers of its own set, so a history file's state has no effect
    // on its class.
    int key = kind == FileKind::History ? code : state;
    int download = kind == FileKind::History ? CodeDownload : StateDownload;
    int on = kind == FileKind::History ? CodeSwitchedOn : StateSwitchedOn;
    int off = kind == FileKind::History ? CodeSwitchedOff : StateSwitchedOff;
    if (key == download) return SwitchClass::Download;
    if (key == on) return SwitchClass::SwitchedOn;
    if (key == off) return SwitchClass::SwitchedOff;
    return SwitchClass::None;
}

int recordCodeOf(std::string_view field) {
    int code = readInteger(field);
    // Codes 100 to 127 pass unchanged, which keeps the event codes apart from error codes with
    // high bits.
    return code >= CodeHighBitsFrom ? code & CodeLowBitsMask : code;
}

RecordValues splitRecordLine(std::string_view line, FileKind kind) { return recordValuesOf(splitFields(line), kind); }

RecordValues recordValuesOf(const std::vector<std::string>& fields, FileKind kind) {
    RecordValues v;
    v.totalHours = fieldOr(fields, LineFieldTotalHours);
    v.inputVoltage = fieldOr(fields, LineFieldVoltage);
    if (kind == FileKind::History) {
        v.secondVoltage = fieldOr(fields, LineFieldSecondVoltage);
        v.powerHours = fieldOr(fields, LineFieldPowerHours);
    }
    // Celsius is rounded before Fahrenheit is worked out from it, so the two columns agree: 20.6
    // becomes 21 and then 70, where the unrounded value would give 69.
    v.celsius = roundHalfAway(readNumber(fieldOr(fields, LineFieldCoolant)));
    v.fahrenheit = finiteOrZero(roundHalfAway(32.0 + 1.8 * v.celsius));
    v.code = recordCodeOf(fieldOr(fields, 4));
    v.state = readInteger(fieldOr(fields, 5));
    v.flame = readInteger(fieldOr(fields, 6));
    // Needs the code already cut by recordCodeOf, so it comes after both numbers are read.
    v.switchClass = switchClassOf(kind, v.code, v.state);
    return v;
}

std::string formatHours(std::string_view field) {
    double scaled = std::trunc(readNumber(field) * TenthsPerHour);
    // The count is taken as an unsigned 32-bit number; what no integer can hold counts 0.
    std::uint32_t t = 0;
    // The limit lies just below 2^63, where the signed conversion is still defined. Going through
    // a signed integer also gives negative values a defined wrap to 32 bits, which a direct
    // conversion from double would not.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.2e18)
        t = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
    char text[32];
    // 12.3456 hours is 444441 whole tenths: 12 hours, 20 minutes, 44 seconds and 1 tenth, shown as
    // "12:20:44.1".
    std::snprintf(text, sizeof text, "%u:%02u:%02u.%u", static_cast<unsigned>(t / 36000),
                  static_cast<unsigned>((t / 600) % 60), static_cast<unsigned>((t / 10) % 60),
                  static_cast<unsigned>(t % 10));
    return text;
}

std::string hoursText(double hours) {
    char text[64];
    // The number is first rounded to six decimals, as text, and only then cut to tenths:
    // 0.99999999 becomes "1.000000" and shows as "1:00:00.0".
    std::snprintf(text, sizeof text, "%.6f", hours);
    return formatHours(text);
}

double roundHalfAway(double x) {
    // Truncation drops toward zero, so the half is added away from it: 2.5 gives 3 and -2.5 gives
    // -3.
    double r = x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    return r + 0.0;  // -0.0 + 0.0 is +0.0: a value rounding to zero shows as 0, not -0
}

std::string stateText(int state, Layout layout) {
    std::string text = prefixFor(layout);
    for (const StateName& name : StateNames) {
        if (name.state != state) continue;
        const char* found = layout == Layout::Short     ? name.shortText
                            : layout == Layout::History ? name.historyText
                                                        : name.detailedText;
        // A row may exist without a name for this layout. State 5 in a history layout has none, so
        // the loop ends and the number is shown.
        if (found) return text + found;
        break;
    }
    // The number fallbacks have the same widths as the names, 11 characters in the detailed layout
    // and 12 in the others.
    return text + format(layout == Layout::Detailed ? "%3u        " : "%3u         ", static_cast<unsigned>(state));
}

std::string eventText(int code, Layout layout) {
    std::string text = prefixFor(layout);
    // Codes below 100 are errors or nothing, so the column stays blank but keeps its width.
    if (code < FirstEventCode) return text + "            ";
    if (const char* name = findName(EventNames, std::size(EventNames), code)) return text + name;
    return text + format("%3u         ", static_cast<unsigned>(code));
}

std::string errorText(int code, Layout layout) {
    // Code 0 means no error, and codes from 100 up belong to eventText, so one code does not fill
    // both columns.
    bool isError = code != 0 && code < FirstEventCode;
    if (layout == Layout::Detailed) return isError ? format(" %2u", static_cast<unsigned>(code)) : "   ";
    std::string text = "     ";
    if (!isError) return text + "                  ";
    if (const char* name = findName(ErrorNames, std::size(ErrorNames), code)) return text + name;
    // An error without a name keeps the 18-character width: code 14 gives "UEC -  14" and nine
    // blanks.
    return text + formatSigned("UEC - %3d         ", code);
}

char flameLetter(int flame, int modelIndex) {
    // The mask keeps any index inside the eight rows. For model 6, 164 is G, 165 to 177 are F and
    // 178 is O.
    FlameLimits limits = FlameLimitsByModel[modelIndex & 7];
    return flame <= limits.lower ? 'G' : flame <= limits.upper ? 'F' : 'O';
}

std::string flameText(int flame, int modelIndex, Layout layout) {
    if (layout != Layout::Detailed) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, " %c%3d", flameLetter(flame, modelIndex), flame);
    return text;
}

// The masks here and below keep an out-of-range index from reading past the labels.
const char* modelLabel(int modelIndex) { return ModelLabels[modelIndex & 7]; }
const char* voltageLabel(int voltageIndex) { return VoltageLabels[voltageIndex & 1]; }

std::string recordRowText(const RecordValues& v, Layout layout, int modelIndex) {
    std::string row = formatField("%13s", formatHours(v.totalHours));
    if (layout == Layout::Detailed) {
        // The detailed layout has room for state and event side by side; the order of these calls
        // is the order of the columns.
        row += stateText(v.state, layout);
        row += eventText(v.code, layout);
        row += errorText(v.code, layout);
        row += flameText(v.flame, modelIndex, layout);
        row += formatCelsiusPair(" %4.0f%4.0f", v.celsius, v.fahrenheit);
        row += formatField(" %4s", v.inputVoltage);
        row += formatField(" %4s", v.secondVoltage);
        row += formatField(" %13s", formatHours(v.powerHours));
        return row;
    }
    // State and event share one column here. An event code takes it over; with an error code the
    // state stays visible and the error goes to its own column.
    row += v.code >= FirstEventCode ? eventText(v.code, layout) : stateText(v.state, layout);
    row += formatCelsiusPair("     %4.0f    %4.0f", v.celsius, v.fahrenheit);
    row += errorText(v.code, layout);
    row += formatField("   %4s", v.inputVoltage);
    return row;
}
