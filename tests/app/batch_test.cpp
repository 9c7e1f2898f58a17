// The batch options on files made by a download from the simulated module: --print gives
// exactly what an interactive print of the same file puts into PRINTOUT.TXT, --export
// and --index give the file's records and index line, and every file that cannot be
// done is told in one line while the others are still done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    pressKey(rig->terminal, charKey('y'), after);          // view this file now
    for (char ch : viewKeys) {
        if (ch == 'K') pressKey(rig->terminal, altKey('k'), after);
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
        std::string viewKeys;   // after "view now": scroll keys, Esc, then the print and later answers
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"history", 3, "\x1by" "n", {"--print", "C12345.HIS"}},
        {"history, detailed", 3, "K\x1by" "n", {"--print", "--detailed", "c12345.his"}},
        {"error file", 2, "\r\x1by" "n" "n", {"--print", "C12345.ERR"}},
        {"--detailed leaves an error file short", 2, "\r\x1by" "n" "n", {"--print", "--detailed", "C12345.ERR"}},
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
    const std::string printout = downloadViewAndPrint(3, "\x1by" "n");
    writeFileBytes("C99.HIS", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
    writeFileBytes("C98.HIS", "A\r\nB\r\nC\r\nC98\r\n1,2,\x1b[2J\r\n");
    writeFileBytes("notes.txt", "x");
    std::filesystem::create_directory("C97.HIS");
    ASSERT_EQ(::mkfifo("C96.HIS", 0644), 0);
    BatchResult r = runBatchOf({"--print", "missing.his", "C99.HIS", "C12345.HIS", "C98.HIS", "notes.txt", "C97.HIS",
                                "C96.HIS"});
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
    writeFileBytes("C95.ERR", "A\r\n1/1/25\r\nH-1\r\nC95\r\n3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0,7\r\n"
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
    EXPECT_EQ(exported.out.rfind("file,module_serial,owner,heater_serial,download_date,record,hours,hours_hms,", 0), 0u);
}

TEST(Batch, ExportHasOneRowPerRecordWithTheFilesOwnValues) {
    TempFolder folder;
    downloadViewAndPrint(3, "\x1bn" "n");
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
    EXPECT_EQ(json.out.rfind("{\"file\":\"C12345.HIS\",\"module_serial\":\"C12345\",\"owner\":\"SMITH, \\\"JR\\\" TRUCKING\",", 0), 0u);
    EXPECT_NE(json.out.find("\"record\":0,"), std::string::npos);
    EXPECT_NE(json.out.find("\"record\":1,"), std::string::npos);
}

TEST(Batch, IndexRebuildsTheFoldersIndexAsAtStartUp) {
    TempFolder folder;
    downloadViewAndPrint(3, "\x1bn" "n");
    std::filesystem::create_directory("fleet");
    std::filesystem::rename("C12345.HIS", "fleet/C12345.HIS");
    BatchResult r = runBatchOf({"--index", "fleet"});
    EXPECT_EQ(r.status, BatchDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "C12345,HIS,03/07/08,O\"NEIL TRUCKING,H-1\n");
    EXPECT_EQ(readFileBytes("fleet/VANTOLIX.IND"), "C12345,HIS,03/07/08,O\"NEIL TRUCKING,H-1\r\n");
    EXPECT_EQ(currentFolder(), folder.path);   // the run comes back to where it was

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

// --index leaves out (and names, with status 1) every file named like a download file
// that is none, by the rule --print keeps; and it sweeps what killed saves left behind
// as the start-up does, never a file a running program holds.
TEST(Batch, IndexTellsWhatItLeftOutAndSweepsAbandonedSaves) {
    TempFolder folder;
    downloadViewAndPrint(3, "\x1bn" "n");
    std::filesystem::create_directory("fleet");
    std::filesystem::rename("C12345.HIS", "fleet/C12345.HIS");
    std::string random;
    for (unsigned i = 0, seed = 5; i < 4096; ++i) random.push_back(static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16));
    writeFileBytes("fleet/C00001.HIS", random);
    ASSERT_EQ(::mkfifo("fleet/C66666.HIS", 0644), 0);
    for (const char* name : {"fleet/.VANTOLIX.IND.a1B2c3", "fleet/.C12345.HIS.Zz9y8X", "fleet/.VANTOLIX.IND.held00",
                             "fleet/.NOTES.TXT.q1w2e3"})
        writeFileBytes(name, "partial");
    int held = ::open("fleet/.VANTOLIX.IND.held00", O_RDONLY);   // a running save holds its file locked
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
    EXPECT_TRUE(std::filesystem::exists("fleet/.NOTES.TXT.q1w2e3"));   // not a file of this program
}

// --print and --index write the files' code page 437 text as UTF-8 when asked (or when
// the locale's character set is UTF-8), the file's own bytes with --encoding cp437.
TEST(Batch, PrintAndIndexWriteTheOutputsCharacterSet) {
    TempFolder folder;
    writeFileBytes("C12345.ERR", "J\x9aRGEN M\x9aLLER\r\n05/11/2006\r\nH-\x9a" "1\r\nC12345\r\n"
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
