// Writing a download into its files: the files of each kind byte for byte, the refusal of
// an interrupted download, the existing-file dialogue, the fleet totals, a full disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "download/file_writer.h"
#include "records/record_layout.h"
#include "platform/folder_ops.h"
#include "frame/screen_frame.h"
#include "tests/download/worked_images.h"
#include "tests/support/test_support.h"

namespace {

// The four lines that open every expected file: owner, date, heater serial and module serial.
const std::string Header = "OWNER\r\n03/07/08\r\nH1\r\nC12345\r\n";
const std::string Kind2Summary = "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n";
// The newest record comes first: slot 0, then slot 99. In slot 0 the byte 0x31 gives "3,1", the
// next three bytes are 0x001234 = 4660, high byte first, and 4660 / 1800 prints as 2.589.
const std::string ErrorLines = " , , ,2.589,3,1,87,-22.2,-0.2,24.0\r\n , , ,0.001,2,1,0,-273.2,-195.0,0.0\r\n";
const std::string StartLines = " , , ,0.001,0,8,10,-22.2,-0.2,24.0\r\n";
const std::string ExpectedErr = Header + Kind2Summary + ErrorLines;
const std::string ExpectedStr = Header + Kind2Summary + StartLines;
// Here the error and start records share one file, in the slot order 0, 100, 99, with the counts
// 4660, 2 and 1.
const std::string ExpectedOld = Header + Kind2Summary + " , , ,2.589,3,1,87,-22.2,-0.2,24.0\r\n" +
                                " , , ,0.001,0,8,10,-22.2,-0.2,24.0\r\n" + " , , ,0.001,2,1,0,-273.2,-195.0,0.0\r\n";
// After the header come the summary line and then one line per record, newest first. A record's
// two counts are stored low byte first. In the newest, 0x00054321 = 344865 gives 9.579583 at the
// front of the line, and 0x00012345 = 74565 gives 2.071250 at its end.
const std::string ExpectedHis =
    "OWNER\r\n03/07/08\r\nH1\r\nC12345\r\n"
    "123456,321,9.579583,18.333889,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,2C\r\n"
    " , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.071250\r\n"
    " , , ,2.000000,102,110,000,50.0,+255.0,0.0,31.8,0,1.000000\r\n";
// Kind 2 counts 1800 to the hour and kind 3 counts 36000. Thus 74565 / 1800 is the 41.425 of the
// kind 2 summary, and 344865 / 36000 is the 9.579583 of the history summary.
constexpr double Kind2Flame = 74565.0 / 1800.0, Kind2Total = 144470.0 / 1800.0;
constexpr double HisFlame = 344865.0 / 36000.0, HisTotal = 660020.0 / 36000.0;

// Puts the state where the answered questions and a good download would leave it: link up and data
// valid, so that no interruption is reported. The round fleet totals make any added hours easy to
// see.
void setDialogue(ProgramState& ps) {
    ps.download.ownerName = "OWNER";
    ps.download.downloadDate = "03/07/08";
    ps.download.heaterSerialEntry = "H1";
    ps.files.heaterSerial = "H1";
    ps.download.moduleSerialEntry = "C12345";
    ps.files.moduleSerial = "C12345";
    ps.download.coolantMode = 6;
    ps.link.up = true;
    ps.link.dataValid = true;
    ps.index.fleetFlameHours = 100.0;
    ps.index.fleetTotalHours = 200.0;
}

// A small kind 2 image: two error records (slots 0 and 99) and one start record (slot 100).
void setKind2(ProgramState& ps, bool oldError) {
    setDialogue(ps);
    ps.link.moduleKind = 2;
    setKind2SummaryExample(ps.download);
    putRecord(ps.download, 0, {0x31, 0x00, 0x12, 0x34, 0x57, 0x80, 0xA4, 0xC0});
    putRecord(ps.download, 99, {0x21, 0x00, 0x00, 0x01, 0, 0, 0, 0});
    putRecord(ps.download, 100, {0x08, 0x00, 0x00, 0x02, 10, 128, 164, 192});
    // The index names the slot to be written next, so 1 makes slot 0 the newest error, and reading
    // backwards goes round from slot 0 to slot 99.
    ps.download.RecordBlock[RecordNextErrorAt] = 1;
    // With 101 the newest start record is slot 100. With 0 the same records are written as one
    // .OLD file instead of an .ERR and .STR pair.
    ps.download.RecordBlock[RecordNextStartAt] = oldError ? 0 : 101;
}

void setKind3(ProgramState& ps) {
    setDialogue(ps);
    ps.link.moduleKind = 3;
    setHistorySummaryExample(ps.download);
    std::uint8_t* h = ps.download.HistoryBlock;
    // The next slot is 2, so the newest record is slot 1. Reading backwards passes the empty slot
    // 0 and goes round to slot 509, the last of the 510.
    putLittle(h + HistoryNextAt, 2, 2);
    const std::uint8_t newest[16] = {101,  107,  0x45, 0x23, 0x01, 0x00, 0x21, 0x43,
                                     0x05, 0x00, 150,  120,  140,  192,  190,  3};
    std::memcpy(h + 16 * 1, newest, 16);
    const std::uint8_t oldest[16] = {102, 110, 0xA0, 0x8C, 0x00, 0x00, 0x40, 0x19, 0x01, 0x00, 0, 76, 255, 0, 255, 0};
    std::memcpy(h + 16 * 509, oldest, 16);
}

// Each row ends in a newline, so a message is found only if it stands whole on one row.
std::string screenText(const Console& c) {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += screenRow(c, r) + "\n";
    return text;
}

bool onScreen(const Console& c, const std::string& what) { return screenText(c).find(what) != std::string::npos; }

// The order of the members matters. The folder is made first and destroyed last, so it outlives
// the rig, and ps refers into the rig and must come after it.
struct FileWriterTest : ::testing::Test {
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makeTestRig();
    ProgramState& ps = rig->ps();
    void SetUp() override { drawBanner(ps.console, false); }
};

TEST_F(FileWriterTest, FilesOfEachKindByteForByte) {
    struct Case {
        int kind;
        bool oldError;
        // Names with their contents, in the order in which folderEntries lists them, because the
        // names are compared with its result as they stand.
        std::vector<std::pair<std::string, std::string>> files;
        FileKind fileKind;
        const char* indexKind;
        double flame, total;
        const char* message;
    };
    const Case cases[] = {
        {2,
         false,
         {{"C12345.ERR", ExpectedErr}, {"C12345.STR", ExpectedStr}},
         FileKind::Error,
         "E/S",
         Kind2Flame,
         Kind2Total,
         " Creating VCM Start File: C12345.STR  [Esc to abort]"},
        {2,
         true,
         {{"C12345.OLD", ExpectedOld}},
         FileKind::OldError,
         "OLD",
         Kind2Flame,
         Kind2Total,
         " Creating VCM Old Error File: C12345.OLD  [Esc to abort]"},
        {3,
         false,
         {{"C12345.HIS", ExpectedHis}},
         FileKind::History,
         "HIS",
         HisFlame,
         HisTotal,
         " Creating VCM History File: C12345.HIS  [Esc to abort]"},
    };
    for (const Case& c : cases) {
        // A folder for each case: a C12345 file left by an earlier one would bring up the
        // overwrite question, for which no key is scripted.
        TempFolder own;
        auto r = makeTestRig();
        ProgramState& s = r->ps();
        if (c.kind == 3) setKind3(s);
        else setKind2(s, c.oldError);
        EXPECT_EQ(writeDownloadFiles(s), SaveOutcome::Done);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : c.files) {
            EXPECT_EQ(readFileBytes(name), bytes) << name;
            names.push_back(name);
        }
        // The whole listing is compared, so an extra or temporary file left in the folder fails
        // the case.
        EXPECT_EQ(folderEntries(), names);
        EXPECT_EQ(s.files.kind, c.fileKind);
        // The .ERR and .STR pair shares the single index entry "E/S". This is an ASSERT because
        // the lines below read element 0.
        ASSERT_EQ(s.index.table.size(), 1u);
        EXPECT_EQ(s.index.table[0].kind.str(), c.indexKind);
        EXPECT_EQ(s.index.table[0].owner.str(), "OWNER");
        // The hours are added once per download: with two files the fleet flame hours still go
        // from 100 to 141.425.
        EXPECT_DOUBLE_EQ(s.index.fleetFlameHours, 100.0 + c.flame);
        EXPECT_DOUBLE_EQ(s.index.fleetTotalHours, 200.0 + c.total);
        EXPECT_TRUE(onScreen(s.console, c.message)) << c.message;
        EXPECT_EQ(r->terminal.readsPastEnd, 0);
    }
}

TEST_F(FileWriterTest, EmptyRingsGiveFiveLines) {
    setKind3(ps);
    // Zeroed slots count as empty and give no line, which leaves the four header lines and the
    // summary.
    std::memset(ps.download.HistoryBlock, 0, 16 * 510);
    writeDownloadFiles(ps);
    const std::string file = readFileBytes("C12345.HIS");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5);
}

// Invalid data, an abort or a lost link each bring up the interruption message and wait for one
// key. Only Alt+J goes on to write the file, and only while the link is up.
TEST_F(FileWriterTest, InterruptedDownloadIsWrittenOnlyAfterAltJ) {
    struct Case {
        bool dataValid, aborted, linkUp;
        KeyEvent key;
        bool written;
    };
    const Case cases[] = {
        {false, false, true, charKey('x'), false},
        {false, false, true, namedKey(NamedKey::Esc), false},
        {false, false, true, altKey('k'), false},
        {false, false, true, charKey('$'), false},  // 36 alone is not the extended code
        {false, false, true, altKey('j'), true},
        {true, true, true, altKey('j'), true},
        {false, false, false, altKey('j'), false},  // a lost link writes nothing and ends the download
    };
    for (const Case& c : cases) {
        TempFolder own;
        auto r = makeTestRig();
        ProgramState& s = r->ps();
        drawBanner(s.console, false);
        setKind3(s);
        s.link.dataValid = c.dataValid;
        s.abortRequested = c.aborted;
        s.link.up = c.linkUp;
        // A kind this download would not produce, so a change to History shows that the writing
        // went ahead.
        s.files.kind = FileKind::Error;
        answerKey(r->terminal, c.key);
        const SaveOutcome outcome = writeDownloadFiles(s);
        // The lost link is tested first, because in that row Alt+J is pressed as well and must not
        // count.
        EXPECT_EQ(outcome, !c.linkUp   ? SaveOutcome::LinkLost
                           : c.written ? SaveOutcome::Done
                                       : SaveOutcome::Interrupted);
        EXPECT_TRUE(onScreen(s.console, " *** ERROR *** DOWNLOAD PROCESS INTERRUPTED!"));
        // An abort without a link error is the user's Esc: no cable to check then.
        EXPECT_EQ(onScreen(s.console, "               and Velthar Control Module power connection and start again"),
                  !c.aborted);
        EXPECT_EQ(onScreen(s.console, "               The download was stopped by the user"), c.aborted);
        EXPECT_EQ(screenRow(s.console, 25).substr(0, 16), " [Esc] >Continue");
        EXPECT_EQ(r->terminal.readsPastEnd, 0);
        EXPECT_EQ(access("C12345.HIS", F_OK) == 0, c.written);
        EXPECT_EQ(s.index.table.size(), c.written ? 1u : 0u);
        // Alt+J takes back the user's Esc; bad data or a lost link is no answer of the user's.
        EXPECT_EQ(s.abortRequested, c.aborted && !c.written);
        EXPECT_EQ(s.files.kind, c.written ? FileKind::History : FileKind::Error);
        if (c.written) {
            EXPECT_TRUE(onScreen(s.console, " Creating VCM History File: C12345.HIS"));
        }
    }
}

// Such a block ends the writing before any state changes: no file, no index entry, no hours, and
// the file chosen for viewing stays as it was.
TEST_F(FileWriterTest, UnusableRecordBlockWritesNothingAndIsNotIndexed) {
    setKind2(ps, false);
    ps.download.RecordBlock[RecordUnusableAt] = 1;
    // History is not what a kind 2 download sets, so an assignment made too early would show.
    ps.files.kind = FileKind::History;
    ps.view.fileKind = FileKind::History;
    ps.view.lastFileName = "C999";
    writeDownloadFiles(ps);
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_TRUE(ps.index.table.empty());
    EXPECT_EQ(ps.files.kind, FileKind::History);
    EXPECT_EQ(ps.view.fileKind, FileKind::History);
    EXPECT_EQ(ps.view.lastFileName.str(), "C999");
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 200.0);
    EXPECT_TRUE(onScreen(ps.console, " *** WARNING *** VCM records not usable: no download file written"));
}

TEST_F(FileWriterTest, OverwriteWithYReplacesEachFileAndAddsNoHours) {
    setKind2(ps, false);
    writeFileBytes("C12345.ERR", "old error\r\n");
    writeFileBytes("c12345.str", "old start\r\n");  // another machine wrote it in lower case
    // One key per existing file, in either case. The messages below show each one echoed as it was
    // typed.
    answerText(rig->terminal, "yY");
    writeDownloadFiles(ps);
    EXPECT_EQ(readFileBytes("C12345.ERR"), ExpectedErr);
    EXPECT_EQ(readFileBytes("C12345.STR"), ExpectedStr);
    // Only the upper-case name may remain. On a file system that tells case apart, writing without
    // removing c12345.str would leave both.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"C12345.ERR", "C12345.STR"}));
    EXPECT_TRUE(onScreen(ps.console, " *** WARNING *** C12345.ERR EXISTS, OVERWRITE [Y/N]? <N> y"));
    EXPECT_TRUE(onScreen(ps.console, " *** WARNING *** C12345.STR EXISTS, OVERWRITE [Y/N]? <N> Y"));
    // An existing file means that this module's hours were counted before, so the totals stay,
    // though the index still gets its entry.
    EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, 100.0);
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 200.0);
    EXPECT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

// A download file that is a symbolic link (to a shared folder, say) stays a link: its
// target gets the new contents and keeps its mode.
TEST_F(FileWriterTest, ASymbolicLinkInThePlaceOfTheFileIsWrittenThrough) {
    setKind3(ps);
    ASSERT_TRUE(makeFolder("SHARED"));
    writeFileBytes("SHARED/UNIT7.HIS", "old history\r\n");
    // An unusual mode, so that a newly created file would be unlikely to have it by chance.
    ASSERT_EQ(chmod("SHARED/UNIT7.HIS", 0604), 0);
    ASSERT_EQ(symlink("SHARED/UNIT7.HIS", "C12345.HIS"), 0);
    answerText(rig->terminal, "y");
    writeDownloadFiles(ps);
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. The later stat call follows it
    // on purpose, to read the target's mode.
    ASSERT_EQ(lstat("C12345.HIS", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFileBytes("SHARED/UNIT7.HIS"), ExpectedHis);
    ASSERT_EQ(stat("SHARED/UNIT7.HIS", &st), 0);
    // The mask drops the file type and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST_F(FileWriterTest, NoThenAnAlternateNameRenamesTheOldFileAway) {
    setKind2(ps, false);
    writeFileBytes("C12345.ERR", "old error\r\n");
    // The n turns down the overwrite, and the rest is the new name with its Enter. It is typed in
    // lower case and stored in upper case. No .STR file exists yet, so no second question follows.
    answerText(rig->terminal, "nc12345.ol1\r");
    writeDownloadFiles(ps);
    EXPECT_EQ(readFileBytes("C12345.OL1"), "old error\r\n");
    EXPECT_EQ(readFileBytes("C12345.ERR"), ExpectedErr);
    EXPECT_EQ(readFileBytes("C12345.STR"), ExpectedStr);
    EXPECT_TRUE(onScreen(ps.console, " Enter alternate name for existing file (C12345.ERR) : C12345.OL1"));
    // The renamed file's hours are in the fleet already; the start file adds none.
    EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, 100.0);
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 200.0);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

// Separators, a colon and an empty name are refused as invalid. A name already in use is refused
// as well, even when it differs only in case or is the file's own name. After each refusal the
// prompt asks again.
TEST(FileWriter, RefusedAlternateNamesAskAgainAndNeverReplaceAFile) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"A/B", " *** ERROR *** Invalid file name"},
        {"A:B", " *** ERROR *** Invalid file name"},
        {"A\\B", " *** ERROR *** Invalid file name"},
        {"", " *** ERROR *** Invalid file name"},
        {"keep.txt", " *** ERROR *** Unable to rename C12345.ERR with KEEP.TXT"},  // exists in another case
        {"C12345.ERR", " *** ERROR *** Unable to rename C12345.ERR with C12345.ERR"},
        {"C12345.STR", " *** ERROR *** Unable to rename C12345.ERR with C12345.STR"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        drawBanner(ps.console, false);
        setKind2(ps, false);
        writeFileBytes("C12345.ERR", "old error\r\n");
        writeFileBytes("C12345.STR", "old start\r\n");
        writeFileBytes("keep.txt", "keep\r\n");
        // The keys are n, the refused name, then SAVED as the second try, and y to overwrite the
        // start file.
        answerText(rig->terminal, std::string("n") + c.name + "\rSAVED\ry");
        writeDownloadFiles(ps);
        EXPECT_TRUE(onScreen(ps.console, c.message)) << c.name;
        EXPECT_EQ(readFileBytes("SAVED"), "old error\r\n") << c.name;
        // A POSIX rename replaces an existing target without a word, so the other file's contents
        // are checked and not just the message.
        EXPECT_EQ(readFileBytes("keep.txt"), "keep\r\n") << c.name;
        EXPECT_EQ(readFileBytes("C12345.ERR"), ExpectedErr) << c.name;
        EXPECT_EQ(readFileBytes("C12345.STR"), ExpectedStr) << c.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.name;
    }
}

// Giving up on the error file affects that file alone. The start file is still written, the
// download is indexed with the kind Error, and no hours are added because the module had files
// before.
TEST_F(FileWriterTest, NoThenEscKeepsTheOldFileAndStillWritesTheStartFileAndTheIndexEntry) {
    setKind2(ps, false);
    writeFileBytes("C12345.ERR", "old error\r\n");
    writeFileBytes("C12345.STR", "old start\r\n");
    answerText(rig->terminal,
               "\x1b\x1b"
               "y");  // Esc at the question is a no; Esc at the name gives up
    writeDownloadFiles(ps);
    EXPECT_EQ(readFileBytes("C12345.ERR"), "old error\r\n");
    EXPECT_EQ(readFileBytes("C12345.STR"), ExpectedStr);
    EXPECT_TRUE(onScreen(ps.console, " *** ERROR *** Unable to record into C12345.ERR"));
    EXPECT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(ps.files.kind, FileKind::Error);
    EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, 100.0);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"C12345.ERR", "C12345.STR"}));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

// A write that fails halfway must leave the old file whole, leave no partial file behind, and
// change neither the index nor the totals.
TEST_F(FileWriterTest, FullDiskKeepsThePreviousFileAndSaysSo) {
    setKind3(ps);
    // Enough records that the file passes the limit below.
    for (int slot = 2; slot < 400; ++slot)
        std::memcpy(ps.download.HistoryBlock + 16 * slot, ps.download.HistoryBlock + 16, 16);
    // Slots 1 to 399 now hold the same record, whose line is 60 bytes long. That makes about
    // 24,000 bytes, far beyond the limit of 4096.
    putLittle(ps.download.HistoryBlock + HistoryNextAt, 400, 2);
    const std::string previous = "previous download\r\n";
    writeFileBytes("C12345.HIS", previous);
    answerText(rig->terminal, "y ");  // Y to overwrite, then the key the failure waits for
    {
        // The inner block ends the limit's life before the checks that follow.
        FileSizeLimit limit(4096);
        EXPECT_EQ(writeDownloadFiles(ps), SaveOutcome::NotSaved);
    }
    // The failure waited for a key, with all of it on the screen.
    const MemoryTerminal& t = rig->terminal;
    // The two waits are the overwrite question and the failure message. This is an ASSERT because
    // element 1 is read below.
    ASSERT_EQ(t.shownAtKeyWaits.size(), 2u);
    EXPECT_EQ(keyWaitShowing(t, "Nothing of this download was saved"), 1);
    EXPECT_NE(t.shownAtKeyWaits[1].find("\n [Esc] >Continue"), std::string::npos);
    EXPECT_EQ(t.readsPastEnd, 0);
    // The user said yes to overwriting, yet the old contents must survive, since the new ones
    // could not be written in full.
    EXPECT_EQ(readFileBytes("C12345.HIS"), previous);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"C12345.HIS"});
    EXPECT_TRUE(onScreen(ps.console, " *** ERROR *** Unable to record into C12345.HIS"));
    EXPECT_TRUE(onScreen(ps.console, "               File too large"));  // the reason follows
    EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, 100.0);
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 200.0);
    // Nothing of the download landed: no index entry, and no file to offer for viewing.
    EXPECT_TRUE(onScreen(ps.console, "Nothing of this download was saved"));
    EXPECT_TRUE(ps.index.table.empty());
    EXPECT_FALSE(ps.abortRequested);

    // The same download on a new module: nothing lands, nothing counts.
    ps.abortRequested = false;
    // No file exists for this serial, so there is no overwrite question and the one scripted key
    // answers the failure message.
    ps.files.moduleSerial = "C777";
    answerText(rig->terminal, " ");
    {
        FileSizeLimit limit(4096);
        writeDownloadFiles(ps);
    }
    // With no earlier file to keep, the name must not exist at all, not even as a shortened file.
    EXPECT_EQ(access("C777.HIS", F_OK), -1);
    EXPECT_TRUE(onScreen(ps.console, " *** ERROR *** Unable to record into C777.HIS"));
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 200.0);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

}  // namespace
