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

#include "shell/download_flow.h"
#include "shell/lifecycle.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* Dialogue = "\r" "\r" "\r" "smith j\r" "h-1\r" "c12345\r";   // COM port, folder, date, ...
constexpr std::int64_t Second = 1000000;
const std::string OldBytes = "an earlier download\r\n";

// Keys for after the download: the link's polling loops drop keys typed ahead.
void typeAfterDownload(TestRig& rig, const std::string& keys, int stage) {
    for (char ch : keys) pressKey(rig.terminal, charKey(ch), rig.ps().clock.virtualMicros + stage * 900 * Second);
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

struct SaveFailure {
    const char* what;
    int kind;
    FileCall call;
    int failErrno;
    const char* failingFile;   // the one file whose save fails
};

const SaveFailure Failures[] = {
    {"history file: a write", 3, FileCall::Write, ENOSPC, "C12345.HIS"},
    {"history file: the fsync", 3, FileCall::Fsync, EIO, "C12345.HIS"},
    {"history file: the close", 3, FileCall::Close, EDQUOT, "C12345.HIS"},
    {"history file: the rename", 3, FileCall::Rename, EIO, "C12345.HIS"},
    {"history file: the folder sync", 3, FileCall::SyncFolder, EIO, "C12345.HIS"},
    {"history file: the creation", 3, FileCall::Create, EROFS, "C12345.HIS"},
    {"error file: a write", 2, FileCall::Write, ENOSPC, "C12345.ERR"},
    {"start file: the rename", 2, FileCall::Rename, EIO, "C12345.STR"},
    {"start file: the fsync", 2, FileCall::Fsync, ENOSPC, "C12345.STR"},
};

struct DownloadSaveFailure : ::testing::TestWithParam<SaveFailure> {};

// Over existing files (answered Y) and into an empty folder.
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
            const bool nothingSaved = names.size() == 1;
            typeText(rig->terminal, Dialogue);
            typeAfterDownload(*rig, std::string(overExisting ? names.size() : 0, 'y') + " ", 1);
            if (!nothingSaved) typeAfterDownload(*rig, "n", 2);   // "View this file now"
            const std::size_t before = rig->terminal.shownAtKeyWaits.size();
            runDownload(ps);

            // The wait that follows the dialogue's keys and the overwrite answers.
            const std::size_t failureWait = before + std::strlen(Dialogue) + (overExisting ? names.size() : 0);
            ASSERT_EQ(rig->terminal.shownAtKeyWaits.size(), failureWait + (nothingSaved ? 1 : 2));
            const std::string& seen = rig->terminal.shownAtKeyWaits[failureWait];
            EXPECT_NE(seen.find(std::string(" *** ERROR *** Unable to record into ") + k.failingFile), std::string::npos)
                << seen;
            EXPECT_NE(seen.find(std::strerror(k.failErrno)), std::string::npos) << seen;
            EXPECT_EQ(seen.find("Nothing of this download was saved") != std::string::npos, nothingSaved) << seen;
            EXPECT_NE(seen.find("\n [Esc] >Continue"), std::string::npos) << seen;
            EXPECT_EQ(rig->terminal.readsPastEnd, 0);
            EXPECT_TRUE(rig->terminal.script.empty());

            // On disk: each final name holds the old bytes, the complete new file or nothing.
            std::vector<std::string> expectedEntries = {"PRINTOUT.TXT", "VANTOLIX.IND"};
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string bytes = readFileBytes(names[i]);
                const bool failing = names[i] == k.failingFile;
                const std::string& complete = reference[i];
                const bool present = overExisting || !failing || k.call == FileCall::SyncFolder;
                if (present) expectedEntries.push_back(names[i]);
                if (!failing || k.call == FileCall::SyncFolder) {
                    EXPECT_EQ(bytes, complete) << names[i];   // a failed folder sync: renamed, not synced
                } else if (overExisting) {
                    EXPECT_EQ(bytes, OldBytes) << names[i];
                }
            }
            std::sort(expectedEntries.begin(), expectedEntries.end());
            EXPECT_EQ(folderEntries(), expectedEntries);   // no temporary file, nothing else
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFileAndCall, DownloadSaveFailure, ::testing::ValuesIn(Failures));

}  // namespace
