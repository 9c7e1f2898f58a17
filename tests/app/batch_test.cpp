// The batch options on files made by a download from the simulated module: --print gives
// exactly what an interactive print of the same file puts into PRINTOUT.TXT, --export
// and --index give the file's records and index line, and every file that cannot be
// done is told in one line while the others are still done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <filesystem>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/batch.h"
#include "app/download_flow.h"
#include "app/lifecycle.h"
#include "platform/folder_ops.h"
#include "records/decoding.h"
#include "tests/support/json_reader.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::int64_t Second = 1000000;

// What a batch run wrote on standard output and standard error, and its status.
struct BatchResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string contentsOf(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

BatchResult runBatchOf(const std::vector<std::string>& args) {
    CommandLine cl = parseCommandLine(args);
    EXPECT_NE(cl.action, CommandAction::UsageError) << cl.error;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    BatchResult r;
    r.status = runBatch(cl, out, err);
    r.out = contentsOf(out);
    r.err = contentsOf(err);
    return r;
}

// A download as the user makes it, then the file viewed (Alt+K for the detailed layout
// when asked) and printed from the viewer; PRINTOUT.TXT as it stands at the end.
std::string downloadViewAndPrint(int kind, const std::string& viewKeys) {
    auto rig = makeTestRig();
    SimOptions options;
    options.kind = kind;
    options.paced = false;
    options.seed = 11;
    attachSimulatedModule(*rig, options);
    ProgramState& ps = rig->ps();
    startUp(ps);
    typeText(rig->terminal, "\r\r\ro\"neil trucking\rh-1\rc12345\r");
    // Keys typed ahead are dropped by the link's polling loops: these wait until the
    // connection is broken.
    const std::int64_t after = ps.clock.virtualMicros + 1800 * Second;
    pressKey(rig->terminal, charKey('y'), after);  // view this file now
    for (char ch : viewKeys) {
        if (ch == 'K') pressKey(rig->terminal, altKey('k'), after);
        else if (ch == 'S') pressKey(rig->terminal, altKey('s'), after);
        else pressKey(rig->terminal, charKey(ch), after);
    }
    runDownload(ps);
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    shutDown(ps);
    return readFileBytes("PRINTOUT.TXT");
}

TEST(Batch, PrintGivesTheBytesOfAnInteractivePrintout) {
    struct Case {
        const char* name;
        int kind;
        std::string viewKeys;  // after "view now": scroll keys, Esc, then the print and later answers
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"history",
         3,
         "\x1by"
         "n",
         {"--print", "C12345.HIS"}},
        {"history, detailed",
         3,
         "K\x1by"
         "n",
         {"--print", "--detailed", "c12345.his"}},
        {"error file",
         2,
         "\r\x1by"
         "n"
         "n",
         {"--print", "C12345.ERR"}},
        {"--detailed leaves an error file short",
         2,
         "\r\x1by"
         "n"
         "n",
         {"--print", "--detailed", "C12345.ERR"}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string printout = downloadViewAndPrint(c.kind, c.viewKeys);
        ASSERT_GT(printout.size(), 1000u) << c.name;
        const bool detailed = c.viewKeys.find('K') != std::string::npos;
        EXPECT_EQ(printout.find("POWER HOURS") != std::string::npos, detailed) << c.name;
        BatchResult r = runBatchOf(c.args);
        EXPECT_EQ(r.status, BatchDone) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_TRUE(r.out == printout) << c.name << ": " << r.out.size() << " bytes against " << printout.size();
    }
}

TEST(Batch, EveryFileThatCannotBeDoneIsToldAndTheOthersAreStillDone) {
    TempFolder folder;
    const std::string printout = downloadViewAndPrint(3,
                                                      "\x1by"
                                                      "n");
    writeFileBytes("C99.HIS", std::string("\x7f"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10));
    writeFileBytes("C98.HIS", "A\r\nB\r\nC\r\nC98\r\n1,2,\x1b[2J\r\n");
    writeFileBytes("notes.txt", "x");
    std::filesystem::create_directory("C97.HIS");
    ASSERT_EQ(::mkfifo("C96.HIS", 0644), 0);
    BatchResult r =
        runBatchOf({"--print", "missing.his", "C99.HIS", "C12345.HIS", "C98.HIS", "notes.txt", "C97.HIS", "C96.HIS"});
    EXPECT_EQ(r.status, BatchFailed);
    EXPECT_TRUE(r.out == printout);
    EXPECT_EQ(r.err,
              "vantolix: missing.his: cannot be read (No such file or directory)\n"
              "vantolix: C99.HIS: not a download file (line 1 is not text)\n"
              "vantolix: C98.HIS: not a download file (line 5 is not text)\n"
              "vantolix: notes.txt: not a download file (the name must end in .ERR, .STR, .HIS or .OLD)\n"
              "vantolix: C97.HIS: is a folder, not a download file\n"
              "vantolix: C96.HIS: is a FIFO, not a download file\n");

    // Every file the viewer shows is taken: a short one, a kind 2 summary line with an
    // 11th field.
    writeFileBytes("C95.HIS", "A\r\nB\r\nC\r\nC95\r\n1,2,3\r\n");
    writeFileBytes("C95.ERR",
                   "A\r\n1/1/25\r\nH-1\r\nC95\r\n3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0,7\r\n"
                   " , , ,9.579,101,107,150,62.3,31.8,24.0\r\n");
    for (const char* name : {"C95.HIS", "C95.ERR"}) {
        BatchResult taken = runBatchOf({"--print", name});
        EXPECT_EQ(taken.status, BatchDone) << name;
        EXPECT_EQ(taken.err, "") << name;
        EXPECT_NE(taken.out.find("C95"), std::string::npos) << name;
        BatchResult exported = runBatchOf({"--export", name});
        EXPECT_EQ(exported.status, BatchDone) << name;
        EXPECT_EQ(exported.err, "") << name;
    }

    // A file longer than any download: done as far as the viewer goes, and told.
    std::string longFile = readFileBytes("C12345.HIS");
    while (std::count(longFile.begin(), longFile.end(), '\n') <= LineTableCapacity)
        longFile += " , , ,1.000000,101,107,150,62.3,+78.4,24.0,23.7,3,2.25\r\n";
    writeFileBytes("C94.HIS", longFile);
    BatchResult cut = runBatchOf({"--export", "--format", "json", "C94.HIS"});
    EXPECT_EQ(cut.status, BatchFailed);
    EXPECT_EQ(cut.err, "vantolix: C94.HIS: longer than a download file can be: only its first 524 lines are taken\n");
    EXPECT_EQ(std::count(cut.out.begin(), cut.out.end(), '\n'), LineTableCapacity - 4);

    BatchResult exported = runBatchOf({"--export", "C12345.HIS", "missing.err"});
    EXPECT_EQ(exported.status, BatchFailed);
    EXPECT_EQ(exported.err, "vantolix: missing.err: cannot be read (No such file or directory)\n");
    EXPECT_EQ(exported.out.rfind("file,module_serial,owner,heater_serial,download_date,record,hours,hours_hms,", 0),
              0u);
}

// Files are read ahead of the one going out: the rows and the messages still come in the
// order of the files given, as if each file were exported alone, one after the other.
TEST(Batch, ExportOfManyFilesIsEachFileInTheOrderGiven) {
    TempFolder folder;
    downloadViewAndPrint(3,
                         "\x1bn"
                         "n");
    const std::string file = readFileBytes("C12345.HIS");
    std::string longFile = file;
    while (std::count(longFile.begin(), longFile.end(), '\n') <= LineTableCapacity)
        longFile += " , , ,1.000000,101,107,150,62.3,+78.4,24.0,23.7,3,2.25\r\n";
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "C" + std::to_string(1000 + i) + (i % 11 == 4 ? ".ERR" : ".HIS");
        names.push_back(name);
        if (i % 7 == 3) continue;  // missing
        std::string bytes = i % 13 == 5 ? longFile : file;
        bytes.replace(0, bytes.find("\r\n"), "OWNER " + std::to_string(i));
        if (i % 9 == 2) bytes = "A\r\nB\r\n\x01\r\n";
        writeFileBytes(name, bytes);
    }
    for (const char* format : {"csv", "json"}) {
        std::vector<std::string> args = {"--export", "--format", format};
        args.insert(args.end(), names.begin(), names.end());
        BatchResult all = runBatchOf(args);
        BatchResult oneByOne;
        oneByOne.status = BatchDone;
        for (const std::string& name : names) {
            BatchResult one = runBatchOf({"--export", "--format", format, name});
            const bool csv = std::string(format) == "csv" && !one.out.empty();  // a file alone not read: nothing
            const std::size_t head = csv ? one.out.find("\r\n") + 2 : 0;
            if (oneByOne.out.empty()) oneByOne.out = one.out.substr(0, head);
            oneByOne.out += one.out.substr(head);
            oneByOne.err += one.err;
            if (one.status != BatchDone) oneByOne.status = one.status;
        }
        EXPECT_EQ(all.status, BatchFailed) << format;
        EXPECT_EQ(all.status, oneByOne.status) << format;
        EXPECT_EQ(all.err, oneByOne.err) << format;
        EXPECT_EQ(std::count(all.err.begin(), all.err.end(), '\n'), 9 + 6 + 4)
            << all.err;  // missing, not text, too long
        EXPECT_TRUE(all.out == oneByOne.out) << format << ": " << all.out.size() << " against " << oneByOne.out.size();
        EXPECT_NE(all.out.find("OWNER 58"), std::string::npos) << format;
    }
}

TEST(Batch, ExportHasOneRowPerRecordWithTheFilesOwnValues) {
    TempFolder folder;
    downloadViewAndPrint(3,
                         "\x1bn"
                         "n");
    // The dialogue refuses a comma in the owner's name; a file edited by hand may hold one.
    std::string file = readFileBytes("C12345.HIS");
    file.replace(0, file.find("\r\n"), "SMITH, \"JR\" TRUCKING");
    writeFileBytes("C12345.HIS", file);
    const std::size_t lines = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
    BatchResult csv = runBatchOf({"--export", "C12345.HIS"});
    EXPECT_EQ(csv.status, BatchDone);
    // A header row, then the summary line and every record: one row per line from line 5.
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.out.begin(), csv.out.end(), '\n')), 1 + lines - 4);
    const std::string firstRow = csv.out.substr(csv.out.find("\r\n") + 2);
    EXPECT_EQ(firstRow.rfind("C12345.HIS,C12345,\"SMITH, \"\"JR\"\" TRUCKING\",H-1,", 0), 0u) << firstRow.substr(0, 80);

    BatchResult json = runBatchOf({"--export", "--format", "json", "C12345.HIS"});
    EXPECT_EQ(json.status, BatchDone);
    EXPECT_EQ(static_cast<std::size_t>(std::count(json.out.begin(), json.out.end(), '\n')), lines - 4);
    EXPECT_EQ(json.out.rfind(
                  "{\"file\":\"C12345.HIS\",\"module_serial\":\"C12345\",\"owner\":\"SMITH, \\\"JR\\\" TRUCKING\",", 0),
              0u);
    EXPECT_NE(json.out.find("\"record\":0,"), std::string::npos);
    EXPECT_NE(json.out.find("\"record\":1,"), std::string::npos);
}

// A history download (not viewed) moved into its own folder.
void downloadHistoryInto(const std::string& folder) {
    downloadViewAndPrint(3,
                         "\x1bn"
                         "n");
    std::filesystem::create_directory(folder);
    std::filesystem::rename("C12345.HIS", folder + "/C12345.HIS");
}

TEST(Batch, IndexRebuildsTheFoldersIndexAsAtStartUp) {
    TempFolder folder;
    downloadHistoryInto("fleet");
    BatchResult r = runBatchOf({"--index", "fleet"});
    EXPECT_EQ(r.status, BatchDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "C12345,HIS,03/07/08,O\"NEIL TRUCKING,H-1\n");
    EXPECT_EQ(readFileBytes("fleet/VANTOLIX.IND"), "C12345,HIS,03/07/08,O\"NEIL TRUCKING,H-1\r\n");
    EXPECT_EQ(currentFolder(), folder.path);  // the run comes back to where it was

    // An index that cannot be written (its name is taken by a folder): the lines all the
    // same, and a warning naming the file; a folder that is not there is a failure.
    std::filesystem::remove("fleet/VANTOLIX.IND");
    std::filesystem::create_directory("fleet/VANTOLIX.IND");
    BatchResult blocked = runBatchOf({"--index", "fleet"});
    EXPECT_EQ(blocked.status, BatchDone);
    EXPECT_EQ(blocked.out, r.out);
    EXPECT_EQ(blocked.err.rfind("vantolix: fleet/VANTOLIX.IND could not be written (", 0), 0u) << blocked.err;
    BatchResult missing = runBatchOf({"--index", "nowhere"});
    EXPECT_EQ(missing.status, BatchFailed);
    EXPECT_EQ(missing.err, "vantolix: nowhere: no such folder\n");
    EXPECT_EQ(missing.out, "");
}

TEST(Batch, SummaryTextIsTheViewersSummaryPrintoutAndTheReportGoesWhereItIsSent) {
    TempFolder folder;
    // ALT-S in the viewer, Y prints the summary, a key after the printout is told; then
    // Esc, no file printout, no savings.
    const std::string printout = downloadViewAndPrint(3,
                                                      "Sy \x1bn"
                                                      "n");
    ASSERT_NE(printout.find(" SUMMARY OF C12345.HIS\r\n"), std::string::npos);
    BatchResult text = runBatchOf({"--summary", "C12345.HIS", "missing.his"});
    EXPECT_EQ(text.status, BatchFailed);
    EXPECT_EQ(text.err, "vantolix: missing.his: cannot be read (No such file or directory)\n");
    EXPECT_TRUE(text.out == printout) << text.out;

    BatchResult page = runBatchOf({"--report", "C12345.HIS"});
    EXPECT_EQ(page.status, BatchDone);
    EXPECT_EQ(page.out.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.out.find("O&quot;NEIL TRUCKING"), std::string::npos);
    BatchResult written = runBatchOf({"--report", "C12345.HIS", "--output", "fleet.html"});
    EXPECT_EQ(written.status, BatchDone);
    EXPECT_EQ(written.out, "");
    EXPECT_TRUE(readFileBytes("fleet.html") == page.out);
    // A page that cannot be written is told, and nothing is left under its name.
    BatchResult nowhere = runBatchOf({"--report", "C12345.HIS", "--output", "no-such-folder/fleet.html"});
    EXPECT_EQ(nowhere.status, BatchFailed);
    EXPECT_EQ(nowhere.err, "vantolix: no-such-folder/fleet.html: cannot be written (No such file or directory)\n");
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

// ---- --summary against the viewer's rows ----------------------------------------------

// A download file of the kind with random records, newest first, written as the file
// writer writes them.
std::string generatedFile(std::mt19937& rng, FileKind kind, int records) {
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    const bool history = kind == FileKind::History;
    char line[256];
    std::string text = "OWNER " + std::to_string(pick(1, 99)) + "\r\n01/02/2006\r\nH-1\r\nC" +
                       std::to_string(pick(10000, 99999)) + "\r\n";
    if (history)
        std::snprintf(line, sizeof line, "123,%d,40.5,80.25,000,000,150,61.0,+78.4,24.0,24.0,0,2.07,03,0258,%02X\r\n",
                      pick(0, 999), pick(0, 255));
    else
        std::snprintf(line, sizeof line, "3,%d,41.425,80.261,%d,%d,150,-22.2,31.8,24.0\r\n", pick(0, 999), pick(0, 15),
                      pick(0, 15));
    text += line;
    double hours = pick(100, 5000);
    for (int r = 0; r < records; ++r) {
        hours -= pick(0, 36000) / 3600.0;  // equal hours happen too
        if (hours < 0) hours = 0;
        double coolant = pick(-400, 1500) / 10.0;
        double volts = pick(90, 300) / 10.0;
        if (history) {
            const int codes[] = {0, 100, 101, 102, 103, 104, 105, 106, pick(1, 20), pick(1, 20), 128 + pick(1, 31)};
            int code = codes[pick(0, 10)];
            std::snprintf(line, sizeof line, " , , ,%1.6f,%03d,%03d,%03d,62.3,%+05.1f,%1.1f,%1.1f,3,%1.6f\r\n", hours,
                          code, pick(100, 111), pick(0, 255), coolant, volts, pick(90, 300) / 10.0, hours / 2);
        } else {
            std::snprintf(line, sizeof line, " , , ,%1.3f,%d,%d,%d,-22.2,%1.1f,%1.1f\r\n", hours, pick(0, 15),
                          pick(0, 15), pick(0, 255), coolant, volts);
        }
        text += line;
    }
    return text;
}

std::string trimmedText(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

long tenthsOf(const std::string& hms) {
    unsigned h = 0, m = 0, s = 0, t = 0;
    std::sscanf(hms.c_str(), "%u:%u:%u.%u", &h, &m, &s, &t);
    return ((static_cast<long>(h) * 60 + m) * 60 + s) * 10 + t;
}

// What the viewer's rows of a file add up to: each row as the viewer draws it
// (recordRowText), read back by its columns.
struct RowTotals {
    int rows = 0;
    std::map<std::string, int> errors, eventsOrStates;
    std::map<std::string, std::string> lastErrorHours;
    int coolantMin = 0, coolantMax = 0;
    double coolantSum = 0.0;
    double voltsMin = 0.0, voltsMax = 0.0;
};

RowTotals viewerRowTotals(const std::string& bytes, FileKind kind) {
    RowTotals t;
    LineTable table;
    table.lines.assign(1, "");
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        table.lines.push_back(bytes.substr(at, end - at + 1));
        at = end + 1;
    }
    table.lineCount = static_cast<int>(table.lines.size()) - 1;
    FileHeader header;
    parseFileHeader(header, table, kind);
    const Layout layout = kind == FileKind::History ? Layout::History : Layout::Short;
    for (int n = 6; n <= table.lineCount; ++n) {
        std::string row =
            recordRowText(splitRecordLine(table.lines[static_cast<std::size_t>(n)], kind), layout, header.modelIndex);
        std::string hours = trimmedText(row.substr(0, 13));
        std::string stateOrEvent = trimmedText(row.substr(13, 18));
        int celsius = std::stoi(row.substr(31, 9));
        std::string error = trimmedText(row.substr(48, 23));
        double volts = std::stod(row.substr(71));
        if (!error.empty()) {
            ++t.errors[error];
            std::string& last = t.lastErrorHours[error];
            if (last.empty() || tenthsOf(hours) > tenthsOf(last)) last = hours;
        }
        // History rows name their event there; the others their state.
        bool counted =
            kind != FileKind::History || splitRecordLine(table.lines[static_cast<std::size_t>(n)], kind).code >= 100;
        if (counted) ++t.eventsOrStates[stateOrEvent];
        t.coolantMin = t.rows == 0 ? celsius : std::min(t.coolantMin, celsius);
        t.coolantMax = t.rows == 0 ? celsius : std::max(t.coolantMax, celsius);
        t.voltsMin = t.rows == 0 ? volts : std::min(t.voltsMin, volts);
        t.voltsMax = t.rows == 0 ? volts : std::max(t.voltsMax, volts);
        t.coolantSum += celsius;
        ++t.rows;
    }
    return t;
}

TEST(Batch, SummaryJsonAgreesWithTheViewersRowsOf200Files) {
    TempFolder folder;
    std::mt19937 rng(20061205);
    const FileKind kinds[] = {FileKind::History, FileKind::Error, FileKind::Start, FileKind::OldError};
    const char* extensions[] = {".HIS", ".ERR", ".STR", ".OLD"};
    std::vector<std::string> args = {"--summary", "--format", "json"};
    std::map<std::string, RowTotals> expected;
    for (int i = 0; i < 200; ++i) {
        int k = i % 4;
        std::string name = "C" + std::to_string(10000 + i) + extensions[k];
        std::string bytes =
            generatedFile(rng, kinds[k], i % 25 == 0 ? 0 : std::uniform_int_distribution<int>(1, 120)(rng));
        writeFileBytes(name, bytes);
        expected[name] = viewerRowTotals(bytes, kinds[k]);
        args.push_back(name);
    }
    BatchResult r = runBatchOf(args);
    EXPECT_EQ(r.status, BatchDone);
    EXPECT_EQ(r.err, "");
    std::size_t lineStart = 0;
    int objects = 0;
    while (lineStart < r.out.size()) {
        std::size_t end = r.out.find('\n', lineStart);
        ASSERT_NE(end, std::string::npos);
        JsonValue o;
        std::size_t faultAt = 0;
        ASSERT_TRUE(parseJson(r.out.substr(lineStart, end - lineStart), o, faultAt))
            << "object " << objects << " at " << faultAt;
        lineStart = end + 1;
        ++objects;
        const std::string name = o["file"].text;
        ASSERT_EQ(expected.count(name), 1u) << name;
        const RowTotals& t = expected[name];
        EXPECT_EQ(o["records"].number, t.rows) << name;
        std::map<std::string, int> errors;
        for (const JsonValue& e : o["errors"].items) {
            errors[e["name"].text] = static_cast<int>(e["count"].number);
            EXPECT_EQ(hoursText(e["last_hours"].number), t.lastErrorHours.at(e["name"].text)) << name;
        }
        EXPECT_EQ(errors, t.errors) << name;
        std::map<std::string, int> counted;
        const JsonValue& list = o["kind"].text == "history" ? o["events"] : o["states"];
        for (const JsonValue& e : list.items)
            if (e["count"].number > 0) counted[e["name"].text] = static_cast<int>(e["count"].number);
        EXPECT_EQ(counted, t.eventsOrStates) << name;
        if (t.rows == 0) {
            EXPECT_TRUE(o["coolant_c"].isNull()) << name;
            EXPECT_TRUE(o["first_hours"].isNull()) << name;
            continue;
        }
        EXPECT_EQ(o["coolant_c"]["min"].number, t.coolantMin) << name;
        EXPECT_EQ(o["coolant_c"]["max"].number, t.coolantMax) << name;
        EXPECT_NEAR(o["coolant_c"]["mean"].number, t.coolantSum / t.rows, 1e-6) << name;
        EXPECT_NEAR(o["input_voltage"]["min"].number, t.voltsMin, 1e-9) << name;
        EXPECT_NEAR(o["input_voltage"]["max"].number, t.voltsMax, 1e-9) << name;
    }
    EXPECT_EQ(objects, 200);
}

// --index leaves out (and names, with status 1) every file named like a download file
// that is none, by the rule --print keeps; and it sweeps what killed saves left behind
// as the start-up does, never a file a running program holds.
TEST(Batch, IndexTellsWhatItLeftOutAndSweepsAbandonedSaves) {
    TempFolder folder;
    downloadHistoryInto("fleet");
    std::string random;
    for (unsigned i = 0, seed = 5; i < 4096; ++i)
        random.push_back(static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16));
    writeFileBytes("fleet/C00001.HIS", random);
    ASSERT_EQ(::mkfifo("fleet/C66666.HIS", 0644), 0);
    for (const char* name : {"fleet/.VANTOLIX.IND.a1B2c3", "fleet/.C12345.HIS.Zz9y8X", "fleet/.VANTOLIX.IND.held00",
                             "fleet/.NOTES.TXT.q1w2e3"})
        writeFileBytes(name, "partial");
    int held = ::open("fleet/.VANTOLIX.IND.held00", O_RDONLY);  // a running save holds its file locked
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    BatchResult r = runBatchOf({"--index", "fleet"});
    ::close(held);
    EXPECT_EQ(r.status, BatchFailed);
    EXPECT_EQ(r.out, "C12345,HIS,03/07/08,O\"NEIL TRUCKING,H-1\n");
    std::string err = r.err;
    EXPECT_NE(err.find("vantolix: fleet/C00001.HIS: not a download file (line "), std::string::npos) << err;
    EXPECT_NE(err.find("vantolix: fleet/C66666.HIS: is a FIFO, not a download file\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    BatchResult printed = runBatchOf({"--print", "fleet/C00001.HIS"});
    EXPECT_EQ(printed.status, BatchFailed);
    EXPECT_NE(err.find(printed.err.substr(printed.err.find(": not a download"))), std::string::npos)
        << "--print and --index give one reason: " << printed.err;
    EXPECT_FALSE(std::filesystem::exists("fleet/.VANTOLIX.IND.a1B2c3"));
    EXPECT_FALSE(std::filesystem::exists("fleet/.C12345.HIS.Zz9y8X"));
    EXPECT_TRUE(std::filesystem::exists("fleet/.VANTOLIX.IND.held00"));
    EXPECT_TRUE(std::filesystem::exists("fleet/.NOTES.TXT.q1w2e3"));  // not a file of this program
}

// --print and --index write the files' code page 437 text as UTF-8 when asked (or when
// the locale's character set is UTF-8), the file's own bytes with --encoding cp437.
TEST(Batch, PrintAndIndexWriteTheOutputsCharacterSet) {
    TempFolder folder;
    writeFileBytes("C12345.ERR",
                   "J\x9aRGEN M\x9aLLER\r\n05/11/2006\r\nH-\x9a"
                   "1\r\nC12345\r\n"
                   "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n");
    const std::string utf8Owner = "J\xc3\x9cRGEN M\xc3\x9cLLER";
    const std::string cp437Owner = "J\x9aRGEN M\x9aLLER";
    struct Case {
        std::vector<std::string> args;
        const std::string& owner;
    };
    const Case cases[] = {
        {{"--print", "--encoding", "utf-8", "C12345.ERR"}, utf8Owner},
        {{"--print", "--encoding", "cp437", "C12345.ERR"}, cp437Owner},
        {{"--index", "--encoding=utf-8"}, utf8Owner},
        {{"--index", "--encoding", "cp437"}, cp437Owner},
        {{"--export", "C12345.ERR"}, utf8Owner},
        {{"--export", "--encoding", "cp437", "C12345.ERR"}, cp437Owner},
        {{"--summary", "--encoding", "utf-8", "C12345.ERR"}, utf8Owner},
        {{"--summary", "--encoding", "cp437", "C12345.ERR"}, cp437Owner},
        {{"--summary", "--format", "json", "C12345.ERR"}, utf8Owner},
        {{"--report", "C12345.ERR"}, utf8Owner},
    };
    for (const Case& c : cases) {
        BatchResult r = runBatchOf(c.args);
        EXPECT_EQ(r.status, BatchDone) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.out.find(c.owner), std::string::npos) << c.args[0] << " " << c.args[1] << ":\n" << r.out;
        const std::string& other = &c.owner == &utf8Owner ? cp437Owner : utf8Owner;
        EXPECT_EQ(r.out.find(other), std::string::npos) << c.args[0] << " " << c.args[1];
    }
    // The index file itself keeps the files' bytes, whatever the output.
    EXPECT_NE(readFileBytes("VANTOLIX.IND").find(cp437Owner), std::string::npos);
    CommandLine json = parseCommandLine({"--export", "--format", "json", "--encoding", "cp437", "C12345.ERR"});
    EXPECT_EQ(json.action, CommandAction::UsageError);
    CommandLine alone = parseCommandLine({"--encoding", "utf-8"});
    EXPECT_EQ(alone.action, CommandAction::UsageError);
    EXPECT_EQ(parseCommandLine({"--print", "--encoding", "latin1", "C1.HIS"}).error, "--encoding takes cp437 or utf-8");
}

}  // namespace
