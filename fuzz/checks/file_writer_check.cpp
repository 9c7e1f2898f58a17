// The download file writer fed damaged images (any bytes in every decoded image, either
// kind of module) and any dialogue answers: every file it writes is complete, begins with
// the answers (a CR or LF in one written as a blank), and reads back in the viewer with
// finite figures only; the index gets the download; no temporary file is left behind.
#include <algorithm>
#include <cmath>
#include <string>

#include "download/file_writer.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "platform/folder_ops.h"
#include "records/decoding.h"
#include "viewer/screen_viewer.h"

namespace {

constexpr const char* Name = "file_writer";
constexpr const char* Extensions[] = {".ERR", ".STR", ".OLD", ".HIS"};

// The images one after the other, as the module's replies fill them (words high byte
// first); what the input does not reach stays zero.
void fillImages(ProgramState& ps, FuzzInput& in) {
    for (std::uint8_t& b : ps.link.TypeReply) b = in.byte();
    for (std::uint8_t& b : ps.download.HeaderBlock) b = in.byte();
    for (std::uint32_t& w : ps.download.WordBlock) {
        std::uint32_t high = in.byte();
        w = high * 256 + in.byte();
    }
    for (std::uint8_t& b : ps.download.RecordBlock) b = in.byte();
    for (std::uint8_t& b : ps.download.HistoryBlock) b = in.byte();
    ps.download.typeCode = ps.link.TypeReply[0];
    ps.download.firmwareVersion = ps.link.TypeReply[1] + 256 * ps.link.TypeReply[2];
    ps.download.modelBits = ps.link.TypeReply[3];
}

struct Answers {
    std::string owner, date, heaterSerial;
};

void setDialogue(ProgramState& ps, const Answers& a) {
    ps.download.ownerName = a.owner;
    ps.download.downloadDate = a.date;
    ps.download.heaterSerialEntry = a.heaterSerial;
    ps.files.heaterSerial = a.heaterSerial;
    ps.download.moduleSerialEntry = "C12345";
    ps.files.moduleSerial = "C12345";
    ps.link.up = true;
    ps.link.dataValid = true;
}

// An answer's header line as the file must hold it: the answer as its field keeps it
// (up to a NUL, at most 79 characters), a CR or LF inside written as a blank.
std::string headerLine(const std::string& answer) {
    std::string value = answer.substr(0, std::min(answer.find('\0'), std::size_t{79}));
    for (char& ch : value)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return value + "\n";
}

void checkWrittenFile(ProgramState& ps, const std::string& name, const Answers& answers) {
    TextReader reader;
    FUZZ_REQUIRE(Name, openTextReader(reader, name), name + " not opened");
    loadFileLines(ps.view.lineTable, reader);
    closeTextReader(reader);
    const LineTable& table = ps.view.lineTable;
    FUZZ_REQUIRE(Name, table.lineCount >= 5, name + " has no summary line");
    // Every answer (at most 79 characters) fits one entry of the table.
    const std::string header[] = {headerLine(answers.owner), headerLine(answers.date), headerLine(answers.heaterSerial),
                                  "C12345\n"};
    for (std::size_t i = 0; i < 4; ++i)
        FUZZ_REQUIRE(Name, table.lines[i + 1] == header[i],
                     name + " header line " + std::to_string(i + 1) + " holds " + printable(table.lines[i + 1]));
    for (int i = 1; i <= table.lineCount; ++i)
        FUZZ_REQUIRE(Name, table.lines[static_cast<std::size_t>(i)].back() == '\n', name + " line without its end");
    ps.view.fileKind = fileKindOfExtension(name.substr(name.size() - 3));
    parseFileHeader(ps.view.fileHeader, table, ps.view.fileKind);
    FUZZ_REQUIRE(Name, std::isfinite(ps.view.fileHeader.dutyCycle), name + " duty cycle not finite");
    for (bool detailed : {false, true}) {
        Layout layout = layoutFor(ps.view.fileKind, detailed);
        for (int line = FirstRecordLine; line <= table.lineCount; ++line) {
            const std::string& text = table.lines[static_cast<std::size_t>(line)];
            FUZZ_REQUIRE(Name, !showsNonFinite(text), name + " holds a figure that is not finite: " + text);
            RecordValues values = splitRecordLine(text, ps.view.fileKind);
            std::string row = recordRowText(values, layout, ps.view.fileHeader.modelIndex);
            FUZZ_REQUIRE(Name, !showsNonFinite(row), name + " row shows a figure that is not finite: " + row);
        }
    }
    freeFileLines(ps.view.lineTable);
}

}  // namespace

void checkFileWriter(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::uint8_t mode = in.byte();
    Answers answers;
    answers.owner = in.part();
    answers.date = in.part();
    answers.heaterSerial = in.part();
    FuzzProgram program;
    ProgramState& ps = program.ps;
    setDialogue(ps, answers);
    ps.link.moduleKind = (mode & 1) ? 3 : 2;
    ps.download.coolantMode = mode >> 1;
    fillImages(ps, in);
    writeDownloadFiles(ps);
    int written = 0;
    for (const char* extension : Extensions) {
        std::string name = std::string("C12345") + extension;
        if (!fileExistsIgnoringCase(".", name)) continue;
        ++written;
        checkWrittenFile(ps, name, answers);
    }
    if (written > 0) {
        FUZZ_REQUIRE(Name, ps.index.table.size() == 1 && ps.index.table[0].moduleSerial.view() == "C12345",
                     "the download is not in the index");
    }
    for (const std::string& name : listFolder("."))
        FUZZ_REQUIRE(Name, name[0] != '.', "temporary file " + name + " left behind");
}
