// VANTOLIX.CFG: the settings kept from one run to the next, eleven CR LF lines in the
// start folder. The file is read line by line, so one damaged line cannot shift the
// others; a value that cannot be used is replaced by its first-run default, and the
// file is then marked for rewriting so that the next run finds it sound.
#include "config/config_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/download_folder.h"
#include "frame/prompts.h"
#include "platform/text_file.h"
#include "records/heater_models.h"
#include "frame/program_state.h"

namespace {

constexpr std::size_t ReadChunkChars = 512;
// Longer than any field, so a cut still happens in the field and never in the reader,
// and a folder line too long for its field is seen as such.
constexpr std::size_t LongestKeptLine = 2 * FolderPathCapacity;
constexpr int DefaultComPort = 1;
constexpr char CurrencyUnknown = '?';
constexpr const char* TwoBlanks = "  ";
constexpr const char* NoModuleSerial = ".";

// One whole line without its line end; the part past `keep` characters is read and
// dropped, so an overlong line stays one line. False at end of file.
bool readWholeLine(TextReader& reader, std::string& line, std::size_t keep) {
    line.clear();
    std::string chunk;
    bool any = false;
    while (readTextChunk(reader, chunk, ReadChunkChars)) {
        any = true;
        bool ended = chunk.back() == '\n';
        // Only the line end goes: a CR before it belongs to the value.
        if (ended) chunk.pop_back();
        if (line.size() < keep) line.append(chunk, 0, keep - line.size());
        if (ended) break;
    }
    return any;
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The whole line must be the number (blanks around it allowed).
bool parseInt(const std::string& line, int& value) {
    std::string text = trimmed(line);
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

// Read in single precision and widened, as the file has always been read.
bool parseFloat(const std::string& line, double& value) {
    std::string text = trimmed(line);
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    value = static_cast<double>(v);
    return true;
}

struct LineSource {
    TextReader reader;
    bool ended = false;     // the file has no more lines
    bool repaired = false;  // a line was missing or unusable and got its default

    // The next line, or false when the file ended before it.
    bool next(std::string& line) {
        if (!ended && readWholeLine(reader, line, LongestKeptLine)) return true;
        ended = true;
        line.clear();
        return false;
    }
};

void readIntLine(LineSource& src, int& field, int fallback) {
    std::string line;
    int value = 0;
    if (src.next(line) && parseInt(line, value)) {
        field = value;
        return;
    }
    field = fallback;
    src.repaired = true;
}

void readCostLine(LineSource& src, double& field) {
    std::string line;
    double value = 0.0;
    if (src.next(line) && parseFloat(line, value)) {
        field = value;
        return;
    }
    field = 0.0;
    src.repaired = true;
}

void readCurrencyLine(LineSource& src, char& field) {
    std::string line;
    std::string text;
    if (src.next(line)) text = trimmed(line);
    if (text == "C" || text == "U" || text == "?") {
        field = text[0];
        return;
    }
    field = CurrencyUnknown;
    src.repaired = true;
}

// A text value as its line holds it: a CR or LF inside would split the line, so it is
// written as a blank (and read so, that a save gives back the values read); a NUL ends
// the value, as it ends the text of every field.
std::string lineValue(std::string_view value) {
    std::string text(value.substr(0, value.find('\0')));
    for (char& ch : text)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return text;
}

// A text line; only a line missing at the end of the file gets the default, an empty
// line is an empty text.
template <std::size_t N>
void readTextLine(LineSource& src, FixedText<N>& field, const std::string& fallback) {
    std::string line;
    if (src.next(line)) {
        field = lineValue(line);
        return;
    }
    field = fallback;
    src.repaired = true;
}

// The folder line: a path is never cut, so one too long to keep is told and the start
// folder takes its place, as for an empty line.
void readFolderLine(LineSource& src, Console& c, ConfigState& settings, const std::string& startFolder) {
    std::string line;
    if (!src.next(line) || lineValue(line).empty() || !takeDownloadFolder(c, settings, lineValue(line))) {
        takeDownloadFolder(c, settings, startFolder);
        src.repaired = true;
    }
}

void setFirstRunDefaults(ProgramState& ps) {
    ps.comPort = DefaultComPort;
    takeDownloadFolder(ps.console, ps.settings, ps.startFolder);
    ps.download.ownerName = TwoBlanks;
    ps.files.heaterSerial = TwoBlanks;
    ps.savings.inputs.heaterModelIndex = 0;
    ps.savings.inputs.fuelCost = 0.0;
    ps.savings.inputs.engineFuelPerHour = 0.0;
    ps.savings.inputs.maintenancePerHour = 0.0;
    ps.savings.inputs.currency = CurrencyUnknown;
}

// Values the rest of the program cannot use are reset to what a first run would have.
void resetOutOfRange(ProgramState& ps, LineSource& src) {
    if (ps.comPort != 1 && ps.comPort != 2) {
        ps.comPort = DefaultComPort;
        src.repaired = true;
    }
    if (ps.savings.inputs.heaterModelIndex < 0 || ps.savings.inputs.heaterModelIndex >= heaterModelCount()) {
        ps.savings.inputs.heaterModelIndex = 0;
        src.repaired = true;
    }
}

// Settings that are there but cannot be read are not a first run: the run goes on with
// the defaults, and the file stays as it is for a later run that can read it.
void runOnDefaultsKeepingFile(ProgramState& ps, int reason, int coolantMode, const std::string& moduleSerial) {
    setFirstRunDefaults(ps);
    ps.download.coolantMode = coolantMode;
    ps.files.moduleSerial = moduleSerial;
    ps.settings.readErrno = reason;
    printText(ps.console, "\r\n *** ERROR *** %s cannot be read: %s", ConfigFileName, std::strerror(reason));
    printText(ps.console, "\r\n               This run uses the default settings and leaves the file as it is\r\n");
    waitForContinue(ps.console);
}

}  // namespace

void noteSettingsNotSaved(ConfigState& settings, int reason) { settings.saveFailed = reason != 0 ? reason : ENOENT; }

void loadConfiguration(ProgramState& ps) {
    // A save of the settings that a killed program left half done.
    for (const TemporaryFile& t : listTemporaryFiles("."))
        if (t.finalName == ConfigFileName) removeAbandonedTemporaryFile(".", t.name);
    LineSource src;
    const int coolantMode = ps.download.coolantMode;
    const std::string moduleSerial = ps.files.moduleSerial.str();
    if (!openTextReader(src.reader, ConfigFileName, &ps.fileFaults)) {
        if (errno != ENOENT) {
            runOnDefaultsKeepingFile(ps, errno, coolantMode, moduleSerial);
            return;
        }
        setFirstRunDefaults(ps);
        ps.settings.changed = true;
        return;
    }
    readIntLine(src, ps.download.coolantMode, ps.download.coolantMode);
    readIntLine(src, ps.comPort, DefaultComPort);
    readIntLine(src, ps.savings.inputs.heaterModelIndex, 0);
    readCostLine(src, ps.savings.inputs.fuelCost);
    readCostLine(src, ps.savings.inputs.engineFuelPerHour);
    readCostLine(src, ps.savings.inputs.maintenancePerHour);
    readCurrencyLine(src, ps.savings.inputs.currency);
    readTextLine(src, ps.files.moduleSerial, ps.files.moduleSerial.str());
    readFolderLine(src, ps.console, ps.settings, ps.startFolder);
    readTextLine(src, ps.download.ownerName, TwoBlanks);
    readTextLine(src, ps.files.heaterSerial, TwoBlanks);
    const bool readFailed = readerFailed(src.reader);
    const int readErrno = errno;
    closeTextReader(src.reader);
    if (readFailed) {
        runOnDefaultsKeepingFile(ps, readErrno != 0 ? readErrno : EIO, coolantMode, moduleSerial);
        return;
    }
    resetOutOfRange(ps, src);
    if (src.repaired) ps.settings.changed = true;
}

namespace {

// The settings were not saved: the reason is kept for the word at the end of the run.
bool failedSave(ConfigState& settings, const TextWriter& out) {
    settings.saveFailed = out.lastErrno != 0 ? out.lastErrno : EIO;
    return false;
}

}  // namespace

bool saveConfiguration(ProgramState& ps) {
    if (ps.files.moduleSerial.empty()) ps.files.moduleSerial = NoModuleSerial;
    TextWriter out;
    if (!openAtomicWriter(out, ConfigFileName, &ps.fileFaults)) return failedSave(ps.settings, out);
    writeFormat(out, "%d\n", ps.download.coolantMode);
    writeFormat(out, "%d\n", ps.comPort);
    writeFormat(out, "%d\n", ps.savings.inputs.heaterModelIndex);
    writeFormat(out, "%f\n", ps.savings.inputs.fuelCost);
    writeFormat(out, "%f\n", ps.savings.inputs.engineFuelPerHour);
    writeFormat(out, "%f\n", ps.savings.inputs.maintenancePerHour);
    writeFormat(out, "%c\n", ps.savings.inputs.currency);
    writeFormat(out, "%s\n", lineValue(ps.files.moduleSerial.view()).c_str());
    writeFormat(out, "%s\n", lineValue(ps.settings.downloadFolder.view()).c_str());
    writeFormat(out, "%s\n", lineValue(ps.download.ownerName.view()).c_str());
    writeFormat(out, "%s\n", lineValue(ps.files.heaterSerial.view()).c_str());
    // The writer keeps a failed write sticky, so the commit alone decides.
    if (!commitWriter(out)) return failedSave(ps.settings, out);
    if (out.landedUnconfirmed) ps.settings.saveUnconfirmed = out.lastErrno;
    return true;
}
