// Writes the seed corpus of the fuzz targets from the simulated module: its replies with
// their checks, the download files of the three kinds written from its memory, the index
// and configuration the program writes for them, and key sequences of real terminals.
// Usage: vantolix_fuzz_seeds CORPUS_FOLDER (fuzz/corpus); files are named seed-*.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "download/file_writer.h"
#include "index/index_rebuild.h"
#include "index/index_table.h"
#include "tests/support/test_support.h"

namespace {

// Each group of seeds is built in memory as bytes and handed to seed(), which puts it in the
// folder of its target under the one corpus root. The byte layouts have to match what the checks
// take apart with FuzzInput: single bytes, parts with a length in front, then the rest. The
// transfer and file writer seeds come straight from simulated memory. The download, index, view
// and configuration seeds are made by running the program's own writers in a temporary folder and
// reading the results back, so the downloads must be written before anything is read.
std::filesystem::path corpus;

// The folder is created on every call, so a first run may start with no corpus at all. Two seeds
// of one target need different names, since the name alone decides the path.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(corpus / target);
    writeFileBytes((corpus / target / ("seed-" + name)).string(), bytes);
}

// Two uppercase digits for each byte, so 0x0A gives "0A". The buffer of three holds the two digits
// and the closing zero that snprintf writes.
std::string hexOf(const std::uint8_t* bytes, std::size_t n) {
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// Counterpart of FuzzInput::part(). The length has to fit one byte, so a part may have at most 255
// bytes; a longer one would be cut at the wrong place when read back.
std::string withLength(const std::string& part) { return std::string(1, static_cast<char>(part.size())) + part; }

// Counterpart of FuzzInput::longPart(), high byte first. A part of 2000 bytes gets 0x07 0xD0, read
// back as 7 * 256 + 208. The limit is 65535 bytes.
std::string withLongLength(const std::string& part) {
    return std::string(1, static_cast<char>(part.size() >> 8)) + static_cast<char>(part.size() & 0xFF) + part;
}

SimMemory memoryOf(int kind, bool oldError) {
    SimOptions options;
    options.kind = kind;
    options.oldError = oldError;
    SimMemory memory;
    simFillMemory(memory, options);
    return memory;
}

void transferSeeds() {
    SimMemory m = memoryOf(3, false);
    std::uint8_t type[5] = {m.typeReply[0], m.typeReply[1], m.typeReply[2], m.typeReply[3], 0};
    // The check byte brings the sum of all five bytes to a multiple of 256. With 03 20 01 9C the
    // sum is 0xC0, so the check is 0x40. A sum of 0 gives 0x100, which the cast turns into 0.
    type[4] = static_cast<std::uint8_t>(0x100 - ((type[0] + type[1] + type[2] + type[3]) & 0xFF));
    // The first byte numbers the kind of reply: 0 type, 1 header, 2 words, 3 records, 4 history.
    // It is built with a count because a plain "\0" literal would give an empty string.
    seed("transfer", "type-kind3", std::string(1, '\0') + hexOf(type, 5));
    seed("transfer", "type-kind2", std::string(1, '\0') + "\x06");
    seed("transfer", "header", std::string(1, '\1') + hexOf(m.header, sizeof m.header));
    std::string words;
    for (std::uint16_t w : m.words) {
        std::uint8_t pair[2] = {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF)};
        words += hexOf(pair, 2);
    }
    // Words and records are taken from a kind 2 module, because filling a kind 3 memory writes
    // only the type reply, the header and the history.
    SimMemory m2 = memoryOf(2, false);
    std::string words2;
    for (std::uint16_t w : m2.words) {
        std::uint8_t pair[2] = {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF)};
        words2 += hexOf(pair, 2);
    }
    seed("transfer", "words", std::string(1, '\2') + words2);
    seed("transfer", "records", std::string(1, '\3') + hexOf(m2.records, sizeof m2.records));
    seed("transfer", "history", std::string(1, '\4') + hexOf(m.history, sizeof m.history));
}

// The images as the file writer's fuzz input lays them out.
std::string imagesInput(int kind, bool oldError) {
    SimMemory m = memoryOf(kind, oldError);
    std::string bytes(1, static_cast<char>(kind == 3 ? 1 : 0));
    // These three texts vary in length and carry a length byte. The blocks after them have fixed
    // sizes and follow without one, so their order and sizes are the whole format.
    bytes += withLength("NORTHERN FREIGHT") + withLength("12/05/2006") + withLength("H-778");
    std::uint8_t type[20] = {m.typeReply[0], m.typeReply[1], m.typeReply[2], m.typeReply[3]};
    bytes.append(reinterpret_cast<const char*>(type), sizeof type);
    bytes.append(reinterpret_cast<const char*>(m.header), sizeof m.header);
    // The layout has room for 74 words, but the module holds 64; the last ten are written as zeros
    // to keep the records at their fixed place. Each word goes high byte first, whatever the byte
    // order of the host.
    for (int i = 0; i < 74; ++i) {
        std::uint16_t w = i < 64 ? m.words[i] : 0;
        bytes.push_back(static_cast<char>(w >> 8));
        bytes.push_back(static_cast<char>(w & 0xFF));
    }
    bytes.append(reinterpret_cast<const char*>(m.records), sizeof m.records);
    if (kind == 3) bytes.append(reinterpret_cast<const char*>(m.history), sizeof m.history);
    return bytes;
}

// The download files the program writes from the module's memory.
void writeDownload(int kind, bool oldError, const char* serial) {
    // Fills the program state by hand with what a transfer would have left there, then lets the
    // program write its files. The kind and the old error flag decide which files appear.
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    SimMemory m = memoryOf(kind, oldError);
    ps.download.ownerName = "NORTHERN FREIGHT";
    ps.download.downloadDate = "12/05/2006";
    ps.download.heaterSerialEntry = "H-778";
    ps.files.heaterSerial = "H-778";
    ps.download.moduleSerialEntry = serial;
    ps.files.moduleSerial = serial;
    ps.link.up = true;
    ps.link.dataValid = true;
    ps.link.moduleKind = kind;
    std::copy(std::begin(m.typeReply), std::end(m.typeReply), ps.link.TypeReply);
    ps.download.typeCode = m.typeReply[0];
    // The version comes low byte first: bytes 0x34 and 0x01 give 52 + 256 = 308.
    ps.download.firmwareVersion = m.typeReply[1] + 256 * m.typeReply[2];
    ps.download.modelBits = m.typeReply[3];
    std::copy(std::begin(m.header), std::end(m.header), ps.download.HeaderBlock);
    std::copy(std::begin(m.words), std::end(m.words), ps.download.WordBlock);
    std::copy(std::begin(m.records), std::end(m.records), ps.download.RecordBlock);
    std::copy(std::begin(m.history), std::end(m.history), ps.download.HistoryBlock);
    // The rig is new on each call, so the entries of earlier calls have to be read in here before
    // saveIndex writes the index again.
    importIndex(ps.console, ps.index);
    writeDownloadFiles(ps);
    saveIndex(ps.console, ps.index, ps.fileFaults);
}

void downloadSeeds() {
    TempFolder folder;
    // The three serials differ so that the downloads stand side by side in one folder and one
    // index.
    writeDownload(3, false, "C12345");
    writeDownload(2, false, "C23456");
    writeDownload(2, true, "C34567");
    const std::string down = "\xE1\xE1\xE7\xE5\xE4\xE6";  // Down Down PgDn End Home PgUp
    const struct {
        const char* name;
        char mode;
    } files[] = {{"C23456.ERR", 0}, {"C23456.STR", 1}, {"C12345.HIS", 2}, {"C12345.HIS", 6}, {"C34567.OLD", 3}};
    std::string rebuild;
    for (const auto& f : files) {
        std::string bytes = readFileBytes(f.name);
        // C12345.HIS is used in two modes; the suffix keeps the second seed from landing on the
        // path of the first.
        std::string name = std::string(f.name) + (f.mode == 6 ? "-detailed" : "");
        seed("download_file", name, std::string(1, f.mode) + withLength(down + "y") + bytes);
        // The second pass over C12345.HIS is left out, so each file name occurs once in the
        // rebuild seed. Contents are cut to 2000 bytes, which keeps the seed small and within the
        // two-byte length; a shorter file goes in whole.
        if (f.mode != 6) rebuild += withLength(f.name) + withLongLength(bytes.substr(0, 2000));
    }
    seed("rebuild", "three-kinds", rebuild);
    // Read only now, when all three downloads are in the index.
    const std::string index = readFileBytes(IndexFileName);
    seed("index", "three-downloads", withLength("\xE1\xE1\r") + index);
    seed("view_serial", "typed-serial", withLength("c23456\re") + index);
    seed("view_serial", "index-list", withLength("\r\xE1\r\x1b") + index);
    seed("view_serial", "unknown-serial", withLength("C99\r \x1b") + index);

    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.startFolder = folder.path;
    ps.download.coolantMode = 6;
    ps.comPort = 2;
    ps.savings.inputs.heaterModelIndex = 1;
    ps.savings.inputs.fuelCost = 1.10;
    ps.savings.inputs.engineFuelPerHour = 1.0;
    ps.savings.inputs.maintenancePerHour = 1.13;
    ps.savings.inputs.currency = 'U';
    ps.files.moduleSerial = "C12345";
    ps.settings.downloadFolder = "/srv/vantolix/fleet";  // a fixed path: the seed stays the same
    ps.download.ownerName = "NORTHERN FREIGHT";
    ps.files.heaterSerial = "H-778";
    saveConfiguration(ps);
    const std::string config = readFileBytes(ConfigFileName);
    seed("config", "us-costs",
         withLength("18.333889") + withLength("9.579583") + withLength("36.667778") + withLength("19.159166") + config);
    seed("text_file", "configuration", std::string(1, 40) + config);
    seed("text_file", "history-file", std::string(1, static_cast<char>(0x80 + 118)) + readFileBytes("C12345.HIS"));
}

void keySeeds() {
    const char* sequences[] = {
        "\x1b[A\x1b[B\x1b[C\x1b[D",            // xterm arrows
        "\x1bOP\x1bOQ\x1b[15~\x1b[24~",        // F1, F2, F5, F12
        "\x1b[1;5C\x1b[1;2H\x1b[3~\x1b[2~",    // Ctrl+Right, Shift+Home, Delete, Insert
        "\x1b[[A\x1b[[E",                      // the Linux console's F1 and F5
        "\x1bx\x1b\x1b[A\x1b",                 // Alt+x, rxvt's Alt+Up, a lone Esc
        "C12345\r\x7f\t\xc3\xa9\xe2\x94\x80",  // text, Backspace, Tab, UTF-8
    };
    // Seeds are numbered by their place in the list, from terminal-1 on. A sequence added in the
    // middle would rename those after it, so new ones belong at the end. The sequences are plain C
    // strings and cannot contain a zero byte.
    int n = 0;
    for (const char* s : sequences)
        seed("key_sequences", "terminal-" + std::to_string(++n), std::string(1, '\0') + withLength("\x01\x02\x03") + s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // Made absolute before any seed is written, because the download seeds work with bare file
    // names in a temporary folder and the corpus path must not depend on the current folder.
    corpus = std::filesystem::absolute(argv[1]);
    transferSeeds();
    downloadSeeds();
    keySeeds();
    seed("file_writer", "kind3", imagesInput(3, false));
    seed("file_writer", "kind2", imagesInput(2, false));
    seed("file_writer", "kind2-old-error", imagesInput(2, true));
    return 0;
}
