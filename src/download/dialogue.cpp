// The four questions before a download: date, owner, heater serial, module serial. Every
// entry arrives upper-cased from the line editor; Esc leads to the abort question.
#include "download/dialogue.h"

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/key_input.h"
#include "console/line_editor.h"
#include "records/conversions.h"
#include "frame/prompts.h"
#include "platform/ascii.h"
#include "frame/program_state.h"

namespace {

constexpr int EntrySize = 80;
constexpr const char* OwnerRefused = ",";
// The heater set repeats the apostrophe; a set needs it only once.
constexpr const char* HeaterRefused = "^!|/:;,'\"+=*%'`\\?";
constexpr const char* ModuleRefused = "^!|/><:;.,'\"[]()+=*%`{}\\?";
constexpr long AlternateSerialFirst = 10003;
constexpr long AlternateSerialLast = 10050;

bool containsAny(const std::string& text, const char* refused) {
    return text.find_first_of(refused) != std::string::npos;
}

int readEntry(Console& c, std::string& entry) { return editLine(c, entry, EntrySize, EditorIgnoresExtendedKeys); }


std::string todayText(Clock& clock) {
    CalendarDate d = localDate(clock);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", d.month % 100, d.day % 100, d.year % 100);
    return text;
}

// The digits right after the leading C, as a number; no digits give 0, a value beyond the
// largest int is taken as the largest int.
long serialValue(const std::string& entry) {
    long value = 0;
    for (std::size_t i = 1; i < entry.size() && isAsciiDigit(entry[i]); ++i) {
        value = value * 10 + (entry[i] - '0');
        if (value > INT_MAX) return INT_MAX;
    }
    return value;
}

// "Are you sure" for a serial that uses the alternate coolant conversion.
bool confirmAlternateSerial(Console& c) {
    printText(c, "\r\n You have entered a VCM Serial # which uses alternate");
    printText(c, "\r\n coolant temperature conversion values.");
    printText(c, "\r\n Are you sure this VCM Serial # is correct [Y/N]? <N> ");
    int key = readKeyEcho(c);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);  // drop the second code
    return upperKey(key) == 'Y';
}

}  // namespace

void promptDownloadDate(ProgramState& ps) {
    if (ps.abortRequested) return;
    const std::string today = todayText(ps.clock);
    printText(ps.console, "\r\n Enter Download Date: <%s> ", today.c_str());
    std::string entry;
    readEntry(ps.console, entry);
    if (isEscResult(entry)) {
        // Whatever the answer, the date is today's, never the Esc itself.
        ps.download.downloadDate = today;
        askAbortAfterEsc(ps);
    } else {
        ps.download.downloadDate = entry.empty() ? today : entry;
    }
    printText(ps.console, "\r\n");
}

void promptOwnerName(ProgramState& ps) {
    if (!ps.abortRequested) {
        std::string entry;
        for (;;) {
            printText(ps.console, "\r\n Enter Owner's Name: ");
            readEntry(ps.console, entry);
            if (isEscResult(entry)) {
                askAbortAfterEsc(ps);
                break;
            }
            if (containsAny(entry, OwnerRefused)) {
                printText(ps.console, "\r\n *** ERROR *** Invalid OWNER'S NAME\r\n");
                continue;
            }
            ps.download.ownerName = entry;
            markSettingsChanged(ps.settings);
            break;
        }
    }
    printText(ps.console, "\r\n");
}

void promptHeaterSerial(ProgramState& ps) {
    if (!ps.abortRequested) {
        std::string entry;
        for (;;) {
            printText(ps.console, "\r\n Enter Heater Serial Number: ");
            readEntry(ps.console, entry);
            if (isEscResult(entry)) {
                // This download then carries no heater serial in its header.
                ps.download.heaterSerialEntry.clear();
                askAbortAfterEsc(ps);
                break;
            }
            ps.download.heaterSerialEntry = entry;
            if (entry.empty()) break;
            if (containsAny(entry, HeaterRefused)) {
                printText(ps.console, "\r\n *** ERROR *** Invalid HEATER SERIAL NUMBER\r\n");
                continue;
            }
            ps.files.heaterSerial = entry;
            markSettingsChanged(ps.settings);
            break;
        }
    }
    printText(ps.console, "\r\n");
}

void promptModuleSerial(ProgramState& ps) {
    if (!ps.abortRequested) {
        std::string entry;
        for (;;) {
            printText(ps.console, "\r\n Enter VCM Serial Number [CXXXXX]: ");
            readEntry(ps.console, entry);
            if (isEscResult(entry)) {
                askAbortAfterEsc(ps);
                if (ps.abortRequested) break;
                continue;
            }
            if (entry.empty()) continue;
            if (entry[0] != 'C' || containsAny(entry, ModuleRefused)) {
                printText(ps.console, "\r\n *** ERROR *** Invalid SERIAL NUMBER\r\n");
                continue;
            }
            ps.download.moduleSerialEntry = entry;
            ps.files.moduleSerial = entry;
            long value = serialValue(entry);
            if (value >= AlternateSerialFirst && value <= AlternateSerialLast) {
                if (!confirmAlternateSerial(ps.console)) continue;
                ps.download.coolantMode = AlternateCoolantMode;
            } else {
                ps.download.coolantMode = StandardCoolantMode;
            }
            markSettingsChanged(ps.settings);
            break;
        }
    }
    printText(ps.console, "\r\n");
}
