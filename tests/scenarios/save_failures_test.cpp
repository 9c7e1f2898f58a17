// Saves that fail, as the user meets them: a write, fsync, close, rename or folder sync
// of the file layer is made to fail, and the test looks at what the terminal showed when
// the program next waited for a key and at what is on disk (the old file's bytes, no
// file under a final name that is neither the old one nor the complete new one, no
// temporary file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/download_folder.h"
#include "platform/folder_ops.h"
#include "app/download_flow.h"
#include "app/lifecycle.h"
#include "tests/support/test_support.h"
#include "app/view_flow.h"

namespace {

constexpr const char* Dialogue = DownloadDialogueKeys;
constexpr std::int64_t Second = 1000000;
const std::string OldBytes = "an earlier download\r\n";

// Keys for key waits after the download: the link's polling loops drop keys typed ahead,
// and a question the keys typed before it shows.
void typeAfterDownload(TestRig& rig, const std::string& keys, int stage) {
    for (char ch : keys) answerKey(rig.terminal, charKey(ch), rig.ps().clock.virtualMicros + stage * 900 * Second);
}

std::unique_ptr<TestRig> startWithModule(int kind) {
    auto rig = makeTestRig();
    SimOptions options;
    options.kind = kind;
    options.seed = 7;
    attachSimulatedModule(*rig, options);
    startUp(rig->ps());
    return rig;
}

// The files a download of this kind writes when nothing fails.
std::vector<std::string> filesOfKind(int kind) {
    return kind == 3 ? std::vector<std::string>{"C12345.HIS"} : std::vector<std::string>{"C12345.ERR", "C12345.STR"};
}

// The bytes a fault-free download of this kind writes, file by file.
std::vector<std::string> referenceDownload(int kind) {
    TempFolder folder;
    auto rig = startWithModule(kind);
    typeText(rig->terminal, Dialogue);
    typeAfterDownload(*rig, "n", 2);
    runDownload(rig->ps());
    std::vector<std::string> bytes;
    for (const std::string& name : filesOfKind(kind)) bytes.push_back(readFileBytes(name));
    return bytes;
}

// What the user is to read of a failure, and what is to be on disk.
enum class Told {
    NothingSaved,      // "Unable to record into" the failing file, nothing of the download saved
    SavedUnconfirmed,  // renamed into place, the folder not synced: saved, its durability not confirmed
};

struct SaveFailure {
    const char* what;
    int kind;
    FileCall call;
    int failErrno;
    const char* failingFile;  // the one file whose save fails
    Told told;
    const char* advice;    // the advice line after "Nothing of this download was saved"
    const char* pairLine;  // what is told of the other file of a pair; "" for none
};

constexpr const char* SpaceAdvice = "Free some space on this disk, or choose another folder";
constexpr const char* RightsAdvice = "Choose another folder, or get the right to write in this one";
constexpr const char* OtherAdvice = "Choose another folder";

const SaveFailure Failures[] = {
    {"history file: a write", 3, FileCall::Write, ENOSPC, "C12345.HIS", Told::NothingSaved, SpaceAdvice, ""},
    {"history file: the fsync", 3, FileCall::Fsync, EIO, "C12345.HIS", Told::NothingSaved, OtherAdvice, ""},
    {"history file: the close", 3, FileCall::Close, EDQUOT, "C12345.HIS", Told::NothingSaved, SpaceAdvice, ""},
    {"history file: the rename", 3, FileCall::Rename, EIO, "C12345.HIS", Told::NothingSaved, OtherAdvice, ""},
    {"history file: the folder sync", 3, FileCall::SyncFolder, EIO, "C12345.HIS", Told::SavedUnconfirmed, "", ""},
    {"history file: the creation", 3, FileCall::Create, EROFS, "C12345.HIS", Told::NothingSaved, RightsAdvice, ""},
    {"error file: a write", 2, FileCall::Write, ENOSPC, "C12345.ERR", Told::NothingSaved, SpaceAdvice,
     "C12345.STR is not saved either"},
    {"error file: the creation", 2, FileCall::Create, EACCES, "C12345.ERR", Told::NothingSaved, RightsAdvice,
     "C12345.STR is not saved either"},
    {"error file: the folder sync", 2, FileCall::SyncFolder, EIO, "C12345.ERR", Told::SavedUnconfirmed, "", ""},
    {"start file: the rename", 2, FileCall::Rename, EIO, "C12345.STR", Told::NothingSaved, OtherAdvice,
     "C12345.ERR is "},
    {"start file: the fsync", 2, FileCall::Fsync, ENOSPC, "C12345.STR", Told::NothingSaved, SpaceAdvice,
     "C12345.ERR is "},
    {"start file: the creation", 2, FileCall::Create, EPERM, "C12345.STR", Told::NothingSaved, RightsAdvice,
     "C12345.ERR is not saved either"},
    {"start file: the folder sync", 2, FileCall::SyncFolder, EIO, "C12345.STR", Told::SavedUnconfirmed, "", ""},
};

struct DownloadSaveFailure : ::testing::TestWithParam<SaveFailure> {};

// Over existing files (answered Y) and into an empty folder. The two files of a kind 2
// download are both new or both as they were.
TEST_P(DownloadSaveFailure, IsToldAtTheNextKeyWaitAndTheOldFileStays) {
    const SaveFailure& k = GetParam();
    const std::vector<std::string> reference = referenceDownload(k.kind);
    {
        for (bool overExisting : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (overExisting ? ", over an existing file" : ", into an empty folder"));
            TempFolder folder;
            const std::vector<std::string> names = filesOfKind(k.kind);
            if (overExisting)
                for (const std::string& name : names) writeFileBytes(name, OldBytes);
            auto rig = startWithModule(k.kind);
            ProgramState& ps = rig->ps();
            ps.fileFaults.call = k.call;
            ps.fileFaults.failAt = 1;
            ps.fileFaults.failErrno = k.failErrno;
            ps.fileFaults.onlyFile = k.failingFile;
            const bool saved = k.told == Told::SavedUnconfirmed;
            typeText(rig->terminal, Dialogue);
            typeAfterDownload(*rig, std::string(overExisting ? names.size() : 0, 'y') + " ", 1);
            if (saved) typeAfterDownload(*rig, "n", 2);  // "View this file now"
            const std::size_t before = rig->terminal.shownAtKeyWaits.size();
            runDownload(ps);

            // The wait that follows the dialogue's keys and the overwrite answers.
            const std::size_t failureWait = before + std::strlen(Dialogue) + (overExisting ? names.size() : 0);
            ASSERT_EQ(rig->terminal.shownAtKeyWaits.size(), failureWait + (saved ? 2 : 1));
            const std::string& seen = rig->terminal.shownAtKeyWaits[failureWait];
            const std::string unable = std::string(" *** ERROR *** Unable to record into ") + k.failingFile;
            EXPECT_EQ(seen.find(unable) != std::string::npos, !saved) << seen;
            if (saved) {
                EXPECT_NE(seen.find(std::string(" *** WARNING *** ") + k.failingFile +
                                    " is saved; this disk did not confirm it will stay"),
                          std::string::npos)
                    << seen;
            }
            EXPECT_NE(seen.find(std::strerror(k.failErrno)), std::string::npos) << seen;
            EXPECT_EQ(seen.find("Nothing of this download was saved") != std::string::npos, !saved) << seen;
            if (!saved) {
                EXPECT_NE(seen.find(std::string(15, ' ') + k.advice + " "), std::string::npos) << seen;
            }
            if (*k.pairLine != '\0') {
                EXPECT_NE(seen.find(k.pairLine), std::string::npos) << seen;
            }
            EXPECT_NE(seen.find("\n [Esc] >Continue"), std::string::npos) << seen;
            if (saved) {
                EXPECT_NE(rig->terminal.shownAtKeyWaits.back().find("View this file now [Y/N]? <Y>"),
                          std::string::npos);
            }
            EXPECT_EQ(rig->terminal.readsPastEnd, 0);
            EXPECT_TRUE(rig->terminal.script.empty());

            // On disk: all files of the download new, or all as they were (old bytes or none).
            std::vector<std::string> expectedEntries = {"PRINTOUT.TXT", "VANTOLIX.IND"};
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (overExisting || saved) expectedEntries.push_back(names[i]);
                if (saved) {
                    EXPECT_EQ(readFileBytes(names[i]), reference[i]) << names[i];
                } else if (overExisting) {
                    EXPECT_EQ(readFileBytes(names[i]), OldBytes) << names[i];
                }
            }
            std::sort(expectedEntries.begin(), expectedEntries.end());
            EXPECT_EQ(folderEntries(), expectedEntries);  // no temporary file, nothing else
            // A saved download is entered in the index under its owner; one that was not
            // leaves the index as the old files gave it.
            const bool indexed = std::any_of(ps.index.table.begin(), ps.index.table.end(), [](const IndexRecord& r) {
                return r.moduleSerial.str() == "C12345" && r.owner.str() == "SMITH J";
            });
            EXPECT_EQ(indexed, saved);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFileAndCall, DownloadSaveFailure, ::testing::ValuesIn(Failures));

void writeHistoryFile(const std::string& path, const char* owner, const char* serial) {
    writeFileBytes(path,
                   std::string(owner) + "\r\n03/07/2008\r\nH-77\r\n" + serial +
                       "\r\n123456,321,9.579583,18.333889,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,2C\r\n"
                       " , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.071250\r\n");
}

void failIndexFile(ProgramState& ps, FileCall call, int failErrno, int failAt, bool andAfter) {
    ps.fileFaults.call = call;
    ps.fileFaults.failAt = failAt;
    ps.fileFaults.andAfter = andAfter;
    ps.fileFaults.failErrno = failErrno;
    ps.fileFaults.onlyFile = "VANTOLIX.IND";
}

const std::string StaleIndex = "C99999,HIS,01/01/08,STALE OWNER,H-9\r\n";

struct IndexSaveFailure {
    FileCall call;
    int failErrno;
    const char* status;
};
const IndexSaveFailure IndexFailures[] = {
    {FileCall::Create, EROFS, " INDEX MISSING"},  // a folder that cannot be written
    {FileCall::Write, ENOSPC, " INDEX FULL"},
    {FileCall::Rename, EIO, " INDEX FULL"},
};

// The message and its reason, each on a row of its own.
std::string told(const IndexSaveFailure& k) {
    std::string message = " *** ERROR *** VANTOLIX.IND cannot be saved in " + currentFolder();
    std::string reason = std::string(15, ' ') + std::strerror(k.failErrno);
    return message + std::string(80 - message.size(), ' ') + "\n" + reason;
}

// At that wait: the status line's alert, the message and its reason.
void expectToldAtWait(const MemoryTerminal& t, std::size_t wait, const IndexSaveFailure& k) {
    ASSERT_LT(wait, t.shownAtKeyWaits.size());
    const std::string& seen = t.shownAtKeyWaits[wait];
    EXPECT_NE(seen.find(told(k)), std::string::npos) << seen;
    EXPECT_NE(seen.find("\n" + std::string(k.status) + " "), std::string::npos) << seen;
}

// The rebuild at start-up cannot write the index: told once, and the index works from
// memory (the list and the serial look-up), never from the stale file.
TEST(IndexSaveFailureScenario, AtStartUpTheIndexIsKeptInMemoryAndToldOnce) {
    for (const IndexSaveFailure& k : IndexFailures) {
        SCOPED_TRACE(k.status);
        TempFolder folder;
        writeHistoryFile("C12345.HIS", "ACME TRUCKING", "C12345");
        writeHistoryFile("C23456.HIS", "BETA HAULAGE", "C23456");
        writeFileBytes("VANTOLIX.IND", StaleIndex);
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        failIndexFile(ps, k.call, k.failErrno, 1, true);
        MemoryTerminal& t = rig->terminal;
        typeText(t, " ");                        // the key after the message
        pressKey(t, namedKey(NamedKey::Enter));  // empty serial: the index list
        pressKey(t, namedKey(NamedKey::Esc));    // leaves it
        typeText(t, "c23456\r");                 // looked up in the index
        pressKey(t, namedKey(NamedKey::Esc));    // leaves the scrolling list
        typeText(t, "nn");                       // no printout, no savings
        pressKey(t, namedKey(NamedKey::Esc));    // leaves the serial prompt
        startUp(ps);
        expectToldAtWait(t, 0, k);
        ASSERT_EQ(ps.index.table.size(), 2u);
        viewDownloadFile(ps, ViewAskSerial);
        EXPECT_EQ(ps.view.currentFileName.str(), "C23456.HIS");
        const int list = keyWaitShowing(t, "BETA HAULAGE", 1);
        ASSERT_GE(list, 1);
        EXPECT_NE(t.shownAtKeyWaits[static_cast<std::size_t>(list)].find("ACME TRUCKING"), std::string::npos);
        EXPECT_EQ(keyWaitShowing(t, "STALE OWNER"), -1);
        // The index cannot be saved at the end either: nothing more is asked.
        const std::size_t waits = t.shownAtKeyWaits.size();
        shutDown(ps);
        EXPECT_EQ(t.shownAtKeyWaits.size(), waits);
        EXPECT_EQ(t.readsPastEnd, 0);
        EXPECT_EQ(readFileBytes("VANTOLIX.IND"), StaleIndex);
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"C12345.HIS", "C23456.HIS", "PRINTOUT.TXT", "VANTOLIX.CFG",
                                                             "VANTOLIX.IND"}));
    }
}

TEST(IndexSaveFailureScenario, AfterAChangeOfFolderTheFailureStaysUntilAKey) {
    for (const IndexSaveFailure& k : IndexFailures) {
        SCOPED_TRACE(k.status);
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        startUp(ps);
        ASSERT_TRUE(makeFolder("FLEET"));
        writeHistoryFile("FLEET/C12345.HIS", "ACME TRUCKING", "C12345");
        ps.settings.downloadFolder = currentFolder() + "/FLEET";
        // The old folder's index is saved first; the new folder's rebuild fails.
        failIndexFile(ps, k.call, k.failErrno, k.call == FileCall::Write ? 1 : 2, false);
        typeText(rig->terminal, " ");
        enterDownloadFolder(ps);
        ASSERT_EQ(rig->terminal.shownAtKeyWaits.size(), 1u);  // the one key it waited for
        expectToldAtWait(rig->terminal, 0, k);
        ASSERT_EQ(ps.index.table.size(), 1u);
        EXPECT_EQ(ps.index.table[0].owner.str(), "ACME TRUCKING");
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"C12345.HIS"});
    }
}

TEST(IndexSaveFailureScenario, AtTheEndTheFailureStaysUntilAKey) {
    for (const IndexSaveFailure& k : IndexFailures) {
        SCOPED_TRACE(k.status);
        TempFolder folder;
        writeHistoryFile("C12345.HIS", "ACME TRUCKING", "C12345");
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        startUp(ps);
        const std::string saved = readFileBytes("VANTOLIX.IND");
        failIndexFile(ps, k.call, k.failErrno, 1, false);
        typeText(rig->terminal, " ");
        shutDown(ps);
        ASSERT_EQ(rig->terminal.shownAtKeyWaits.size(), 1u);  // the one key it waited for
        expectToldAtWait(rig->terminal, 0, k);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
        EXPECT_EQ(readFileBytes("VANTOLIX.IND"), saved);
        EXPECT_EQ(folderEntries(),
                  (std::vector<std::string>{"C12345.HIS", "PRINTOUT.TXT", "VANTOLIX.CFG", "VANTOLIX.IND"}));
    }
}

// The index and the settings renamed into place, their folder not synced: saved, and
// told as saved with the durability not confirmed; never "cannot be saved".
TEST(IndexSaveFailureScenario, AnIndexAndSettingsInPlaceButNotSyncedAreToldAsSaved) {
    TempFolder folder;
    writeHistoryFile("C12345.HIS", "ACME TRUCKING", "C12345");
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    ps.index.table[0].owner = "NEW OWNER";
    ps.download.ownerName = "NEW OWNER";
    ps.settings.changed = true;
    ps.fileFaults.call = FileCall::SyncFolder;
    ps.fileFaults.failAt = 1;
    ps.fileFaults.andAfter = true;
    ps.fileFaults.failErrno = EIO;
    typeText(rig->terminal, " ");
    shutDown(ps);
    ASSERT_EQ(rig->terminal.shownAtKeyWaits.size(), 1u);
    const std::string& seen = rig->terminal.shownAtKeyWaits[0];
    EXPECT_NE(seen.find(" *** WARNING *** VANTOLIX.IND is saved in " + folder.path), std::string::npos) << seen;
    EXPECT_NE(seen.find(std::string(15, ' ') + "Input/output error"), std::string::npos) << seen;
    EXPECT_NE(seen.find("did not confirm"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("cannot be saved"), std::string::npos) << seen;
    EXPECT_NE(readFileBytes("VANTOLIX.IND").find("NEW OWNER"), std::string::npos);
    EXPECT_FALSE(ps.settings.saveFailed);
    EXPECT_EQ(ps.settings.saveUnconfirmed, EIO);
    EXPECT_NE(readFileBytes("VANTOLIX.CFG").find("NEW OWNER"), std::string::npos);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

// Temporary files that a killed program left are swept at start-up (the settings' in the
// start folder too) and after a change of folder; a file being written is not.
TEST(StaleSaveScenario, LeftOverTemporaryFilesAreRemovedAtStartUpAndAfterAChangeOfFolder) {
    TempFolder folder;
    writeFileBytes(".VANTOLIX.CFG.a1B2c3", "half the settings");
    writeFileBytes(".VANTOLIX.IND.Zz9yX8", "half an index");
    writeFileBytes(".C12345.HIS.qwerty", "half a download");
    writeFileBytes(".notes.txt.abcdef", "someone else's");
    ASSERT_TRUE(makeFolder("FLEET"));
    writeFileBytes("FLEET/.c777.err.ABCDEF", "half a download");
    writeFileBytes("FLEET/.C778.STR.ABCDEF", "half a download");
    TextWriter other;  // another program saving into FLEET at the same time
    ASSERT_TRUE(openAtomicWriter(other, currentFolder() + "/FLEET/C779.HIS"));
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{".notes.txt.abcdef", "FLEET", "PRINTOUT.TXT", "VANTOLIX.IND"}));
    ps.settings.downloadFolder = currentFolder() + "/FLEET";
    enterDownloadFolder(ps);
    const std::string writing = other.tempPath.substr(other.tempPath.rfind('/') + 1);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{writing, "VANTOLIX.IND"}));
    writeText(other, "complete\n");
    EXPECT_TRUE(commitWriter(other));
    EXPECT_EQ(readFileBytes("C779.HIS"), "complete\r\n");
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

struct PrintoutFlow {
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // A folder with C12345.HIS; the first `call` of PRINTOUT.TXT fails.
    PrintoutFlow(FileCall call, int failErrno) {
        writeHistoryFile("C12345.HIS", "ACME TRUCKING", "C12345");
        ps.fileFaults.call = call;
        ps.fileFaults.failAt = 1;
        ps.fileFaults.failErrno = failErrno;
        ps.fileFaults.onlyFile = "PRINTOUT.TXT";
        startUp(ps);
    }
    // Views C12345.HIS and answers Y to the print question, N to the savings question.
    void viewAndPrint() {
        MemoryTerminal& t = rig->terminal;
        typeText(t, "c12345\r");
        pressKey(t, namedKey(NamedKey::Esc));  // leaves the scrolling list
        typeText(t, "yn");
        viewDownloadFile(ps, ViewAskSerial);
    }
    // The status line when the savings question after the printout waited for its key.
    std::string statusAtSavingsQuestion(std::size_t from) const {
        int wait = keyWaitShowing(rig->terminal, "Do you want to calculate Velthar savings", from);
        if (wait < 0) return "(no savings question)";
        const std::string& screen = rig->terminal.shownAtKeyWaits[static_cast<std::size_t>(wait)];
        return screen.substr(screen.rfind('\n', screen.size() - 2) + 1);
    }
};

TEST(PrintoutFailureScenario, AFailedPrintoutIsToldForThatPrintoutOnly) {
    PrintoutFlow flow(FileCall::Write, ENOSPC);
    flow.viewAndPrint();
    EXPECT_NE(flow.statusAtSavingsQuestion(0).find("PRINTOUT.TXT could not be written"), std::string::npos)
        << flow.statusAtSavingsQuestion(0);
    const std::size_t second = flow.rig->terminal.shownAtKeyWaits.size();
    flow.viewAndPrint();
    EXPECT_EQ(flow.statusAtSavingsQuestion(second).substr(0, 28), " Printed to PRINTOUT.TXT in ");
    EXPECT_EQ(flow.rig->terminal.readsPastEnd, 0);
    shutDown(flow.ps);
    // The second printout is in the file whole: one page with its footer.
    const std::string printout = readFileBytes("PRINTOUT.TXT");
    EXPECT_EQ(printout.find("\r VELTHAR VANTOLIX"), 0u);
    EXPECT_NE(printout.find("Page 1 of 1\r\r\n\f"), std::string::npos);
}

TEST(PrintoutFailureScenario, APrintoutFileThatCannotBeCreatedIsToldWhenAskedToPrint) {
    PrintoutFlow flow(FileCall::Create, EACCES);
    flow.viewAndPrint();
    const std::string expected = "PRINTOUT.TXT cannot be created in " + currentFolder() + ": Permission denied";
    const std::string status = flow.statusAtSavingsQuestion(0);
    if (expected.size() <= 78) EXPECT_EQ(status.substr(0, 1 + expected.size()), " " + expected);
    else EXPECT_NE(status.find(": Permission denied"), std::string::npos) << status;
    EXPECT_EQ(status.find("PRINTOUT.TXT cannot be created in "), 1u) << status;
    EXPECT_EQ(flow.rig->terminal.readsPastEnd, 0);
}

}  // namespace
