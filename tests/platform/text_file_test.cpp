// CR LF text files, the atomic writer and the case-blind folder look-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "tests/support/test_support.h"

namespace {

TEST(TextFile, LineFeedsLandAsCrLfAndCrLfInAFormatAsCrCrLf) {
    TempFolder folder;
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT"));
    EXPECT_EQ(writeFormat(w, "%s\n", "ONE"), 4);
    EXPECT_EQ(writeText(w, "TWO\r\n\f"), 6);
    ASSERT_TRUE(commitWriter(w));
    EXPECT_EQ(readFileBytes("OUT.TXT"), "ONE\r\nTWO\r\r\n\f");
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"OUT.TXT"});  // no temporary file left
}

TEST(TextFile, AFailedWriteLeavesThePreviousFileAndNoTemporaryFile) {
    TempFolder folder;
    writeFileBytes("OUT.TXT", "previous\r\n");
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT"));
    {
        FileSizeLimit limit(64);
        for (int i = 0; i < 100; ++i) writeText(w, "0123456789\n");
        EXPECT_FALSE(commitWriter(w));
    }
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(readFileBytes("OUT.TXT"), "previous\r\n");
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"OUT.TXT"});
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(TextFile, EachInjectedFailureOfTheSaveLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        FileCall call;
        int failErrno;
    };
    const Case cases[] = {
        {FileCall::Create, EROFS}, {FileCall::Write, ENOSPC}, {FileCall::Fsync, EIO},
        {FileCall::Close, EIO},    {FileCall::Rename, EXDEV},
    };
    for (const Case& k : cases) {
        TempFolder folder;
        writeFileBytes("OUT.TXT", "previous\r\n");
        FileFaults faults;
        faults.call = k.call;
        faults.failAt = 1;
        faults.failErrno = k.failErrno;
        TextWriter w;
        bool opened = openAtomicWriter(w, "OUT.TXT", &faults);
        EXPECT_EQ(opened, k.call != FileCall::Create);
        writeText(w, std::string(100000, 'x'));  // more than the writer keeps back
        EXPECT_FALSE(commitWriter(w));
        EXPECT_EQ(w.lastErrno, k.failErrno);
        EXPECT_EQ(readFileBytes("OUT.TXT"), "previous\r\n");
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"OUT.TXT"});
    }
}

TEST(TextFile, TheNthWriteFailsAndOnlyThatOne) {
    TempFolder folder;
    FileFaults faults;
    faults.call = FileCall::Write;
    faults.failAt = 2;
    for (int save = 1; save <= 3; ++save) {
        TextWriter w;
        ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT", &faults));
        writeText(w, std::to_string(save));
        EXPECT_EQ(commitWriter(w), save != 2) << save;
    }
    EXPECT_EQ(readFileBytes("OUT.TXT"), "3");
}

// The rename had happened: the new file is in place, only not confirmed by the disk.
TEST(TextFile, AFolderSyncThatFailsLeavesTheFileSavedButUnconfirmed) {
    TempFolder folder;
    FileFaults faults;
    faults.call = FileCall::SyncFolder;
    faults.failAt = 1;
    faults.failErrno = EIO;
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT", &faults));
    writeText(w, "new\n");
    EXPECT_TRUE(commitWriter(w));
    EXPECT_TRUE(w.landedUnconfirmed);
    EXPECT_EQ(w.lastErrno, EIO);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"OUT.TXT"});
    EXPECT_EQ(readFileBytes("OUT.TXT"), "new\r\n");
    ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT", &faults));
    EXPECT_TRUE(commitWriter(w));
    EXPECT_FALSE(w.landedUnconfirmed);  // a sync that works confirms it
}

// A commit kept undoable: undone, the name holds its old file again (or none, when there
// was none); kept, the aside link goes. Nothing hidden is left either way.
TEST(TextFile, AKeptOldFileComesBackOrGoes) {
    struct Case {
        const char* what;
        bool existed;
        bool undo;
        bool noLinks;  // a file system without hard links (FAT): the old bytes are kept
    };
    for (const Case& k :
         {Case{"undone over an old file", true, true, false}, Case{"undone over none", false, true, false},
          Case{"kept over an old file", true, false, false}, Case{"undone without links", true, true, true},
          Case{"kept without links", true, false, true}}) {
        SCOPED_TRACE(k.what);
        TempFolder folder;
        if (k.existed) writeFileBytes("C1.ERR", "old\r\nwith\nbare line feeds\r\r\n");
        FileFaults faults;
        faults.call = FileCall::Link;
        faults.failAt = k.noLinks ? 1 : 0;
        faults.failErrno = EPERM;
        TextWriter w;
        ASSERT_TRUE(openAtomicWriter(w, "C1.ERR", &faults));
        writeText(w, "new\n");
        KeptOldFile kept;
        ASSERT_TRUE(keepOldFile(w, kept));
        EXPECT_EQ(kept.inMemory, k.noLinks);
        ASSERT_TRUE(commitWriter(w));
        EXPECT_EQ(readFileBytes("C1.ERR"), "new\r\n");
        if (k.undo) EXPECT_TRUE(restoreOldFile(kept));
        else dropOldFile(kept);
        const bool present = k.existed || !k.undo;
        EXPECT_EQ(folderEntries(), present ? std::vector<std::string>{"C1.ERR"} : std::vector<std::string>{});
        if (present) {
            EXPECT_EQ(readFileBytes("C1.ERR"), k.undo ? "old\r\nwith\nbare line feeds\r\r\n" : "new\r\n");
        }
    }
}

TEST(TextFile, NewFilesHonourTheUmaskAndAReplacedFileKeepsItsMode) {
    TempFolder folder;
    mode_t saved = umask(027);
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "NEW.TXT"));
    ASSERT_TRUE(commitWriter(w));
    EXPECT_EQ(modeOf("NEW.TXT"), 0640u);
    writeFileBytes("OLD.TXT", "old");
    chmod("OLD.TXT", 0604);
    ASSERT_TRUE(openAtomicWriter(w, "OLD.TXT"));
    ASSERT_TRUE(commitWriter(w));
    EXPECT_EQ(modeOf("OLD.TXT"), 0604u);
    ASSERT_TRUE(openStreamWriter(w, "STREAM.TXT"));
    ASSERT_TRUE(commitWriter(w));
    EXPECT_EQ(modeOf("STREAM.TXT"), 0640u);
    umask(saved);
}

TEST(TextFile, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    TempFolder folder;
    ASSERT_TRUE(makeFolder("DATA"));
    writeFileBytes("DATA/REAL.HIS", "old");
    ASSERT_EQ(symlink("DATA/REAL.HIS", "C1.HIS"), 0);
    ASSERT_EQ(symlink("DATA/MISSING.HIS", "C2.HIS"), 0);  // a link to a file still to come
    for (const char* name : {"C1.HIS", "C2.HIS"}) {
        TextWriter w;
        ASSERT_TRUE(openAtomicWriter(w, name));
        writeText(w, "new\n");
        ASSERT_TRUE(commitWriter(w));
        struct stat st {};
        ASSERT_EQ(lstat(name, &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        EXPECT_EQ(readFileBytes(name), "new\r\n");
    }
    EXPECT_EQ(readFileBytes("DATA/REAL.HIS"), "new\r\n");
    EXPECT_EQ(readFileBytes("DATA/MISSING.HIS"), "new\r\n");
}

TEST(TextFile, TheSweepRemovesAbandonedTemporaryFilesButNotOneBeingWritten) {
    TempFolder folder;
    writeFileBytes(".C12345.HIS.Ab3dE9", "left by a kill");
    writeFileBytes(".profile", "not ours");
    writeFileBytes(".VANTOLIX.IND.short", "not the pattern");
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "VANTOLIX.IND"));  // another program's save in progress
    const std::string writing = w.tempPath;
    std::vector<std::string> finals;
    for (const TemporaryFile& t : listTemporaryFiles(".")) {
        finals.push_back(t.finalName);
        EXPECT_EQ(removeAbandonedTemporaryFile(".", t.name), t.name != writing) << t.name;
    }
    std::sort(finals.begin(), finals.end());
    EXPECT_EQ(finals, (std::vector<std::string>{"C12345.HIS", "VANTOLIX.IND"}));
    std::vector<std::string> kept = {".VANTOLIX.IND.short", ".profile", writing};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folderEntries(), kept);
    writeText(w, "INDEX\n");
    ASSERT_TRUE(commitWriter(w));
    EXPECT_EQ(readFileBytes("VANTOLIX.IND"), "INDEX\r\n");
}

// A signal that ends the program while a file is being replaced: the program ends once
// the file is complete in place, or once the old one is back and the temporary file gone
// (the save abandoned, or its writer gone out of scope without either).
enum class SaveEnd { Commit, Abandon, Forget };

TEST(TextFile, AHangUpDuringASaveEndsTheProgramOnlyAfterTheSave) {
    for (SaveEnd end : {SaveEnd::Commit, SaveEnd::Abandon, SaveEnd::Forget}) {
        const bool commit = end == SaveEnd::Commit;
        TempFolder folder;
        writeFileBytes("OUT.TXT", "old");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGHUP, SIG_DFL);
            {
                TextWriter w;
                if (!openAtomicWriter(w, "OUT.TXT")) _exit(3);
                writeText(w, "first half ");
                kill(getpid(), SIGHUP);
                writeText(w, "second half");
                if (end == SaveEnd::Commit) commitWriter(w);
                if (end == SaveEnd::Abandon) abandonWriter(w);
            }          // SaveEnd::Forget: the writer goes out of scope here
            _exit(0);  // not reached: the hang-up ends the program before
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
        EXPECT_EQ(readFileBytes("OUT.TXT"), commit ? "first half second half" : "old");
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"OUT.TXT"});
    }
}

int openDescriptors() {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    return count;
}

bool hangUpHeld() {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGHUP) == 1;
}

static_assert(!std::is_copy_constructible_v<TextWriter> && !std::is_copy_assignable_v<TextWriter>);
static_assert(!std::is_copy_constructible_v<TextReader> && !std::is_copy_assignable_v<TextReader>);
static_assert(!std::is_copy_constructible_v<HeadReader> && !std::is_copy_assignable_v<HeadReader>);

// A writer that goes out of scope neither committed nor abandoned (an early return on a
// path that forgot it): the old file stays, the temporary file goes, and neither a
// descriptor, the lock nor the held signals outlive it.
TEST(TextFile, AWriterLeftOpenIsAbandonedWhenItGoesOutOfScope) {
    TempFolder folder;
    writeFileBytes("OUT.TXT", "old");
    const int descriptors = openDescriptors();
    ASSERT_FALSE(hangUpHeld());
    {
        TextWriter w;
        ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT"));
        writeText(w, "half of the new file");
        EXPECT_TRUE(hangUpHeld());
        EXPECT_EQ(folderEntries().size(), 2u);
    }
    EXPECT_EQ(readFileBytes("OUT.TXT"), "old");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"OUT.TXT"});
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_FALSE(hangUpHeld());
    TextWriter next;  // the lock is gone: the next save of the file goes through
    ASSERT_TRUE(openAtomicWriter(next, "OUT.TXT"));
    writeText(next, "new");
    ASSERT_TRUE(commitWriter(next));
    EXPECT_EQ(readFileBytes("OUT.TXT"), "new");
    EXPECT_FALSE(hangUpHeld());
}

// Opening a writer that still holds a file lets that file go first: its temporary file
// is removed, and once the second is committed no signal stays held.
TEST(TextFile, ReopeningAWriterAbandonsWhatItHeld) {
    TempFolder folder;
    writeFileBytes("A.TXT", "old a");
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "A.TXT"));
    writeText(w, "never saved");
    ASSERT_TRUE(openAtomicWriter(w, "B.TXT"));
    writeText(w, "b");
    ASSERT_TRUE(commitWriter(w));
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(readFileBytes("A.TXT"), "old a");
    EXPECT_FALSE(hangUpHeld());
}

TEST(TextFile, ReadersGoingOutOfScopeCloseTheirFiles) {
    TempFolder folder;
    writeFileBytes("IN.TXT", "line\r\n");
    const int descriptors = openDescriptors();
    {
        TextReader r;
        ASSERT_TRUE(openTextReader(r, "IN.TXT"));
        ASSERT_TRUE(openTextReader(r, "IN.TXT"));  // a second open closes the first
        char buffer[16];
        HeadReader h;
        ASSERT_TRUE(openHeadReader(h, "IN.TXT", buffer, sizeof buffer));
        EXPECT_EQ(openDescriptors(), descriptors + 2);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(TextFile, ChunksEndAfterTheLineFeedOrAtTheCharacterLimit) {
    TempFolder folder;
    writeFileBytes("IN.TXT", "AB\r\n" + std::string(130, 'x') + "\nC\rD\r\nLAST");
    TextReader r;
    ASSERT_TRUE(openTextReader(r, "IN.TXT"));
    std::string line;
    std::vector<std::string> chunks;
    while (readTextChunk(r, line, 119)) chunks.push_back(line);
    closeTextReader(r);
    const std::vector<std::string> expected = {"AB\n", std::string(119, 'x'), std::string(11, 'x') + "\n", "C\rD\n",
                                               "LAST"};
    EXPECT_EQ(chunks, expected);
    std::string withEnd = "X\r\n";
    stripLineEnd(withEnd);
    EXPECT_EQ(withEnd, "X");
}

// The head reader gives the chunks the stream reader gives, whatever its buffer's size:
// a CR at the end of one buffer and its LF (or another character) at the start of the
// next, a line longer than the buffer, the end of the file.
TEST(TextFile, TheHeadReaderChunksAsTheStreamReaderDoes) {
    TempFolder folder;
    const std::string text = "AB\r\n" + std::string(130, 'x') + "\nC\rD\r\nE\r\rF\r\nLAST\r";
    writeFileBytes("IN.TXT", text);
    auto chunksOf = [](auto& reader, auto close) {
        std::string line;
        std::vector<std::string> chunks;
        while (readTextChunk(reader, line, 119)) chunks.push_back(line);
        close(reader);
        return chunks;
    };
    TextReader stream;
    ASSERT_TRUE(openTextReader(stream, "IN.TXT"));
    const std::vector<std::string> expected = chunksOf(stream, closeTextReader);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected.back(), "LAST\r");
    for (std::size_t size : {1, 2, 3, 4, 5, 7, 512}) {
        std::vector<char> buffer(size);
        HeadReader head;
        ASSERT_TRUE(openHeadReader(head, "IN.TXT", buffer.data(), buffer.size()));
        EXPECT_EQ(chunksOf(head, closeHeadReader), expected) << "buffer of " << size;
        EXPECT_FALSE(head.failed);
    }
    // Only a regular file is opened, and never in a way that waits: a folder, a FIFO (no
    // writer) and a device are told by what they are.
    ASSERT_EQ(::mkdir("SUB", 0755), 0);
    ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
    const std::pair<const char*, const char*> others[] = {
        {"SUB", "a folder"}, {"PIPE", "a FIFO"}, {"/dev/null", "a device"}};
    for (const auto& [path, what] : others) {
        char buffer[16];
        HeadReader head;
        EXPECT_FALSE(openHeadReader(head, path, buffer, sizeof buffer)) << path;
        EXPECT_STREQ(head.failure.notRegular, what) << path;
        TextReader other;
        EXPECT_FALSE(openTextReader(other, path)) << path;
        EXPECT_EQ(openFailureText(other.failure, "a download file"),
                  std::string("is ") + what + ", not a download file");
    }
    TextReader missing;
    EXPECT_FALSE(openTextReader(missing, "MISSING"));
    EXPECT_EQ(openFailureText(missing.failure, "a file"), "cannot be read (No such file or directory)");

    // A limit ends the file there, whatever the buffer.
    char small[4];
    HeadReader limited;
    ASSERT_TRUE(openHeadReader(limited, "IN.TXT", small, sizeof small, 6));
    std::string head, chunk;
    while (readTextChunk(limited, chunk, 119)) head += chunk;
    EXPECT_EQ(head, "AB\nxx");
    EXPECT_EQ(limited.taken, 6u);
    closeHeadReader(limited);
}

TEST(FolderOps, NamesAreFoundWithoutRegardToLetterCase) {
    TempFolder folder;
    writeFileBytes("c12345.his", "x");
    EXPECT_EQ(findNameIgnoringCase(".", "C12345.HIS"), "c12345.his");
    EXPECT_TRUE(fileExistsIgnoringCase(".", "C12345.his"));
    EXPECT_EQ(resolveNameIgnoringCase("C12345.HIS"), "c12345.his");
    EXPECT_EQ(resolveNameIgnoringCase("C99999.HIS"), "C99999.HIS");
    ASSERT_TRUE(makeFolder("SUB"));
    EXPECT_FALSE(fileExistsIgnoringCase(".", "sub"));  // a folder is not a file
    EXPECT_FALSE(makeFolder("MISSING/SUB"));
}

}  // namespace
