// Whole downloads in memory against the simulated module on virtual time: the dialogue
// typed as a user would, the link, the files, the index entry and the fleet totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/conversions.h"
#include "records/line_writers.h"
#include "app/download_flow.h"
#include "app/lifecycle.h"
#include "download/file_writer.h"
#include "tests/support/test_support.h"

namespace {

// These keys are queued before `runDownload` in each scenario. Answers meant for later questions
// go through the helpers below, with a time on the virtual clock.
constexpr const char* Dialogue = DownloadDialogueKeys;
constexpr std::int64_t Second = 1000000;

// The link's polling loops drop keys typed ahead and a question drops the keys typed
// before it shows, so a key meant for the writer answers a key wait once the download is
// long over, and one for "View this file now" once the connection is broken too.
void pressAfterDownload(TestRig& rig, const KeyEvent& key, int stage = 1) {
    // The time is absolute, counted from the clock at this call: stage 1 is 900 virtual seconds
    // ahead, stage 2 is 1800. So call it just before the `runDownload` it is meant for; for a
    // second download in the same test, call it after the first has returned.
    answerKey(rig.terminal, key, rig.ps().clock.virtualMicros + stage * 900 * Second);
}

// All characters of `keys` get the same stage and so the same time: "yy" gives two answers for one
// stage, not one answer for each of two stages.
void typeAfterDownload(TestRig& rig, const std::string& keys, int stage = 1) {
    for (char ch : keys) pressAfterDownload(rig, charKey(ch), stage);
}

// Stage 2 keeps this N behind any stage 1 answer of the same download, such as the Y for replacing
// a file or the Alt+J at the notice.
void answerViewNow(TestRig& rig) { typeAfterDownload(rig, "n", 2); }

// Attaches the module before `startUp`, so the program starts with it in place. The seed is fixed,
// so runs with the same options start from the same one. The returned rig holds the program state:
// a `ps` reference taken from it is good only while the rig lives.
std::unique_ptr<TestRig> startWithModule(int kind, bool oldError = false, SimFault fault = SimFault::None,
                                         bool paced = false) {
    auto rig = makeTestRig();
    SimOptions options;
    options.kind = kind;
    options.oldError = oldError;
    options.fault = fault;
    options.paced = paced;
    options.seed = 7;
    attachSimulatedModule(*rig, options);
    startUp(rig->ps());
    return rig;
}

// A closing CR LF adds no empty last line: "a\r\nb\r\n" gives two lines. Empty lines in between
// are kept, and a last line without its CR LF still counts. The line counts below rest on this.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Counts fields from 0: field 1 of "a,b,c" is "b". For the last field the search finds no comma,
// and `substr` cuts the oversized length at the end of the line. The line must have at least n
// commas; with fewer, npos + 1 wraps to 0 and the search starts again at the front.
std::string fieldOf(const std::string& line, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = line.find(',', at) + 1;
    return line.substr(at, line.find(',', at) - at);
}

// The attribute lets GCC and Clang check the arguments against the format string, which is why the
// byte and word values below are cast to `unsigned` or widened by arithmetic.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Text beyond 511 characters is cut off, not written past the buffer.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Reads the lowest byte first, from the top down: bytes 34 12 (hex) give 0x12 * 256 + 0x34 = 4660.
// A width up to 4 fits the result.
std::uint32_t little(const std::uint8_t* at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v * 256 + at[i];
    return v;
}

// What a line writer gives for the images the download left in the program.
std::string written(ProgramState& ps, void (*write)(const DownloadContents&, TextWriter&)) {
    TextWriter out;
    EXPECT_TRUE(openAtomicWriter(out, ".expected"));
    write(ps.download, out);
    EXPECT_TRUE(commitWriter(out));
    // Read only after the commit, then removed, so the next call can use the same name and the
    // test's folder keeps no extra file.
    std::string bytes = readFileBytes(".expected");
    std::remove(".expected");
    return bytes;
}

// These four lines open each data file here, so the summary is line index 4 and the records start
// at index 5. That is where the "5 + used" line counts come from.
const std::string ExpectedHeader = "SMITH J\r\n03/07/08\r\nH-1\r\nC12345\r\n";

// The newest non-empty kind 2 record of a ring of the module's record memory, as a line.
std::string newestKind2Line(const SimMemory& m, int first, int last, int next) {
    // `next` is the slot to be written next, so the newest record sits just before it and the walk
    // goes backwards, once round the ring. With first 100, last 254 and next 100, it starts at 99,
    // which is below the ring, and so moves to 254.
    for (int i = 0, slot = next - 1; i <= last - first; ++i, --slot) {
        if (slot < first) slot = last;
        const std::uint8_t* r = m.records + 8 * slot;
        // Highest byte first, unlike the history block: bytes 0, 7, 8 give 7 * 256 + 8 = 1800,
        // printed as 1.000. A counter of zero marks an empty slot.
        std::uint32_t counter = r[1] * 65536u + r[2] * 256u + r[3];
        if (counter == 0) continue;
        // Three blank fields stand where the summary line has its first three, so both lines have
        // ten fields and the counter is field 3 in each. The first byte holds two values: 0x25
        // prints as 2,5.
        return format(" , , ,%1.3f,%u,%u,%u,%1.1f,%1.1f,%1.1f", counter / 1800.0, r[0] >> 4u, r[0] & 15u,
                      unsigned{r[4]}, r[5] * 500.0 / 255.0 - 273.2, coolantFromTable(standardCoolantTable, r[6]),
                      r[7] * 31.847 / 255.0);
    }
    // An empty ring gives an empty string, which equals no real line, so a comparison with the
    // file then fails.
    return "";
}

// Both ends count. A slot is used when any of its three counter bytes is set, the same test as the
// zero counter in `newestKind2Line`.
int usedKind2Slots(const SimMemory& m, int first, int last) {
    int n = 0;
    for (int slot = first; slot <= last; ++slot) {
        const std::uint8_t* r = m.records + 8 * slot;
        if (r[1] || r[2] || r[3]) ++n;
    }
    return n;
}

std::string kind2SummaryLine(const SimMemory& m) {
    const std::uint16_t* w = m.words;
    // Each counter has 24 bits: the low byte of one word on top, the whole next word below. The
    // high byte of word 56 holds two more values. With word 56 at 0x2301 and word 57 at 0, the
    // counter is 65536, printed as 36.409, and the two values are 2 and 3.
    return format("%u,%u,%1.3f,%1.3f,%u,%u,%u,%1.1f,%1.1f,%1.1f", unsigned{w[61]}, unsigned{w[60]},
                  ((w[58] & 0xFF) * 65536.0 + w[59]) / 1800.0, ((w[56] & 0xFF) * 65536.0 + w[57]) / 1800.0,
                  unsigned{w[56]} >> 12, (unsigned{w[56]} >> 8) & 15u, unsigned{m.header[0]},
                  m.header[1] * 500.0 / 255.0 - 273.2, coolantFromTable(standardCoolantTable, m.header[2]),
                  m.header[3] * 31.847 / 255.0);
}

TEST(DownloadScenario, Kind3WritesTheHistoryFileAndItsIndexEntry) {
    TempFolder folder;
    auto rig = startWithModule(3);
    ProgramState& ps = rig->ps();
    typeText(rig->terminal, Dialogue);
    answerViewNow(*rig);
    runDownload(ps);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    const SimMemory& m = ps.simulatedModule->memory;
    // The expected values below are worked out from the module's own memory, so the transferred
    // image must first be shown equal to it.
    ASSERT_EQ(std::memcmp(ps.download.HistoryBlock, m.history, 8200), 0);
    const std::string file = readFileBytes("C12345.HIS");
    std::vector<std::string> lines = linesOf(file);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(file.substr(0, ExpectedHeader.size()), ExpectedHeader);

    // The summary and the newest record, straight from the module's memory.
    const std::uint8_t* h = m.history;
    // The history counters are stored lowest byte first and run at 36000 to the hour, against 1800
    // for kind 2.
    const double flame = little(h + 8172, 4) / 36000.0, total = little(h + 8176, 4) / 36000.0;
    const double volts = m.header[3] * 31.847 / 255.0;
    // The expected line is built here without the program's line writers, so an error in them
    // can't hide. For example, a `header[1]` of 79 gives 50.0 and 172 gives 75.0.
    EXPECT_EQ(
        lines[4],
        format("%u,%u,%1.6f,%1.6f,000,000,%03u,%1.1f,%+05.1f,%1.1f,%1.1f,0,%1.6f,%02u,%04u,%02X", little(h + 8169, 3),
               little(h + 8184, 2), flame, total, unsigned{m.header[0]}, (m.header[1] - 79) * 25.0 / 93.0 + 50.0,
               coolantFromTable(historyCoolantTable, m.header[2]), volts, volts, little(h + 8180, 4) / 36000.0,
               unsigned{m.typeReply[0]}, m.typeReply[1] + 256u * m.typeReply[2], unsigned{m.typeReply[3]}));
    int next = static_cast<int>(little(h + 8186, 2));
    int used = 0;
    std::string newest;
    // The ring has 510 slots of 16 bytes, 8160 in all, with the summary values behind it. A next
    // slot of 0 starts the walk at 509. A slot whose second byte is zero is empty and has no line
    // in the file.
    for (int i = 0, slot = next - 1; i < 510; ++i, --slot) {
        if (slot < 0) slot = 509;
        const std::uint8_t* r = h + 16 * slot;
        if (r[1] == 0) continue;
        ++used;
        // The walk goes from new to old, so the first used slot gives the newest line; the later
        // ones are only counted.
        if (newest.empty())
            newest = format(" , , ,%1.6f,%03u,%03u,%03u,%1.1f,%+05.1f,%1.1f,%1.1f,%u,%1.6f", little(r + 6, 4) / 36000.0,
                            unsigned{r[0]}, unsigned{r[1]}, unsigned{r[10]}, (r[11] - 76) * 100.0 / 357.0 + 50.0,
                            coolantFromTable(historyCoolantTable, r[12]), r[13] * 31.847 / 255.0,
                            r[14] * 31.847 / 255.0, unsigned{r[15]}, little(r + 2, 4) / 36000.0);
    }
    EXPECT_EQ(lines[5], newest);
    EXPECT_EQ(static_cast<int>(lines.size()), 5 + used);
    // And the whole file is what the line writers give for the images.
    EXPECT_EQ(file, ExpectedHeader + written(ps, [](const DownloadContents& s, TextWriter& o) {
                        writeHistorySummary(s, o);
                    }) + written(ps, [](const DownloadContents& s, TextWriter& o) { writeHistoryRecords(s, o); }));

    EXPECT_EQ(ps.view.fileKind, FileKind::History);
    EXPECT_EQ(ps.view.lastFileName.str(), "C12345");
    ASSERT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(ps.index.table[0].moduleSerial.str(), "C12345");
    EXPECT_EQ(ps.index.table[0].kind.str(), "HIS");
    EXPECT_EQ(ps.index.table[0].owner.str(), "SMITH J");
    EXPECT_EQ(ps.index.table[0].heaterSerial.str(), "H-1");
    EXPECT_EQ(ps.index.table[0].downloadDate.str(), "03/07/08");
    EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, flame);
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, total);
    // The index file is compared after `shutDown`; up to here the checks looked at the table in
    // memory. Its line has the order serial, kind, date, owner, heater serial.
    shutDown(ps);
    EXPECT_EQ(readFileBytes(folder.path + "/VANTOLIX.IND"), "C12345,HIS,03/07/08,SMITH J,H-1\r\n");
}

TEST(DownloadScenario, Kind2WritesTheErrorFileThenTheStartFile) {
    TempFolder folder;
    auto rig = startWithModule(2);
    ProgramState& ps = rig->ps();
    typeText(rig->terminal, Dialogue);
    answerViewNow(*rig);
    runDownload(ps);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    const SimMemory& m = ps.simulatedModule->memory;
    // 255 slots of 8 bytes take up 2040 bytes; the next-slot positions of the two rings are among
    // the bytes after them, at 2045 and 2046.
    ASSERT_EQ(std::memcmp(ps.download.RecordBlock, m.records, 2047), 0);
    // Zero is no position in the start ring, which runs from slot 100 to 254.
    ASSERT_NE(m.records[2045], 0);
    const std::vector<std::string> err = linesOf(readFileBytes("C12345.ERR"));
    const std::vector<std::string> str = linesOf(readFileBytes("C12345.STR"));
    ASSERT_GE(err.size(), 6u);
    ASSERT_GE(str.size(), 6u);
    EXPECT_EQ(err[4], kind2SummaryLine(m));
    EXPECT_EQ(str[4], err[4]);
    // The record memory is split here: slots 0 to 99 go to the error file, 100 to 254 to the start
    // file, each ring with its own next slot.
    EXPECT_EQ(err[5], newestKind2Line(m, 0, 99, m.records[2046]));
    EXPECT_EQ(str[5], newestKind2Line(m, 100, 254, m.records[2045]));
    EXPECT_EQ(static_cast<int>(err.size()), 5 + usedKind2Slots(m, 0, 99));
    EXPECT_EQ(static_cast<int>(str.size()), 5 + usedKind2Slots(m, 100, 254));
    EXPECT_FALSE(std::filesystem::exists("C12345.OLD"));
    EXPECT_EQ(ps.view.fileKind, FileKind::Error);
    // Two files, but one index entry, with the joint kind "E/S".
    ASSERT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(ps.index.table[0].kind.str(), "E/S");
    // The hours count once, with the error file.
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, ((m.words[56] & 0xFF) * 65536.0 + m.words[57]) / 1800.0);

    // The same module again: both files are asked about; Y replaces each, no hours added.
    typeText(rig->terminal, Dialogue);
    // One Y for each file. The stage counts from the clock as the first download left it, so these
    // keys come after the second transfer.
    typeAfterDownload(*rig, "yy");
    answerViewNow(*rig);
    runDownload(ps);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    EXPECT_EQ(linesOf(readFileBytes("C12345.ERR")), err);
    EXPECT_EQ(linesOf(readFileBytes("C12345.STR")), str);
    EXPECT_EQ(ps.index.table.size(), 1u);
    // The folder step took the totals afresh from the files (field 3 as written there).
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, std::strtod(fieldOf(err[4], 3).c_str(), nullptr));
}

TEST(DownloadScenario, OldErrorModuleWritesOnlyTheOldErrorFile) {
    TempFolder folder;
    auto rig = startWithModule(2, true);
    ProgramState& ps = rig->ps();
    typeText(rig->terminal, Dialogue);
    answerViewNow(*rig);
    runDownload(ps);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    const SimMemory& m = ps.simulatedModule->memory;
    const std::vector<std::string> old = linesOf(readFileBytes("C12345.OLD"));
    ASSERT_GE(old.size(), 6u);
    EXPECT_EQ(old[4], kind2SummaryLine(m));
    // With the old error layout all 255 slots form one ring with a single next slot, the one at
    // 2046, and so a single file.
    EXPECT_EQ(old[5], newestKind2Line(m, 0, 254, m.records[2046]));
    EXPECT_EQ(static_cast<int>(old.size()), 5 + usedKind2Slots(m, 0, 254));
    EXPECT_FALSE(std::filesystem::exists("C12345.ERR"));
    EXPECT_FALSE(std::filesystem::exists("C12345.STR"));
    EXPECT_EQ(ps.view.fileKind, FileKind::OldError);
    ASSERT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(ps.index.table[0].kind.str(), "OLD");
}

TEST(DownloadScenario, BadDataIsRefusedUnlessAltJOverridesTheNotice) {
    // The same bad transfer runs twice, each time in a fresh folder with a fresh rig; only the key
    // at the notice differs.
    for (bool override : {false, true}) {
        TempFolder folder;
        auto rig = startWithModule(3, false, SimFault::BadCrc);
        ProgramState& ps = rig->ps();
        typeText(rig->terminal, Dialogue);
        pressAfterDownload(*rig, override ? altKey('j') : charKey('x'));
        // The question about viewing comes only when a file was saved, so the refused run gets no
        // N.
        if (override) answerViewNow(*rig);
        runDownload(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << override;
        // Alt+J lets the file be saved but doesn't make the data count as valid: the flag is false
        // in both runs.
        EXPECT_FALSE(ps.link.dataValid);
        EXPECT_EQ(std::filesystem::exists("C12345.HIS"), override);
        EXPECT_EQ(ps.index.table.size(), override ? 1u : 0u);
    }
}

TEST(DownloadScenario, AnAbortedTransferWritesNothing) {
    TempFolder folder;
    // Pacing makes the transfer take up virtual time, so that an Esc at 30 s can fall inside it.
    auto rig = startWithModule(3, false, SimFault::None, true);
    ProgramState& ps = rig->ps();
    typeText(rig->terminal, Dialogue);
    pressKey(rig->terminal, namedKey(NamedKey::Esc), ps.clock.virtualMicros + 30 * Second);  // mid-history
    answerKey(rig->terminal, charKey('x'));  // any key but Alt+J at the notice
    runDownload(ps);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    EXPECT_TRUE(ps.abortRequested);
    const std::vector<std::uint8_t>& sent = ps.simulatedModule->received;
    EXPECT_NE(std::find(sent.begin(), sent.end(), 22), sent.end());  // the stop byte: Esc came mid-block
    EXPECT_FALSE(std::filesystem::exists("C12345.HIS"));
    EXPECT_TRUE(ps.index.table.empty());
    bool interrupted = false;
    // The screen rows count from 1 to 25; the message may stand on any of them.
    for (int r = 1; r <= 25; ++r)
        interrupted =
            interrupted || screenRow(ps.console, r).find("DOWNLOAD PROCESS INTERRUPTED!") != std::string::npos;
    EXPECT_TRUE(interrupted);
}

// How a download ended decides its end: one whose files stand waits for the module to
// answer the break and offers its file; one that ended without them (bad data refused,
// the link lost, nothing saved) breaks at once and offers nothing. None of these is the
// user's abort.
TEST(DownloadScenario, ADownloadWithoutItsFilesBreaksAtOnceAndOffersNoFile) {
    // `stands` is the expected outcome: it picks the key to type and is the value the checks below
    // compare with, so each check covers both the presence and the absence of its effect.
    struct Case {
        const char* what;
        SimFault fault;
        bool failWrite;
        bool stands;
    };
    const Case cases[] = {
        {"the files saved", SimFault::None, false, true},
        {"bad data refused", SimFault::BadCrc, false, false},
        {"the link lost", SimFault::Stall, false, false},
        {"nothing saved", SimFault::None, true, false},
    };
    constexpr std::uint8_t BreakPoll = 0x1B;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto rig = startWithModule(3, false, c.fault);
        ProgramState& ps = rig->ps();
        // The fault is tied to the history file, so writes to other files, such as the index,
        // don't trigger it.
        if (c.failWrite) {
            ps.fileFaults.call = FileCall::Write;
            ps.fileFaults.failAt = 1;
            ps.fileFaults.onlyFile = "C12345.HIS";
        }
        typeText(rig->terminal, Dialogue);
        // A failed download waits for one key and asks nothing about viewing; a good one has only
        // the viewing question. The check for an empty script below proves that the chosen key was
        // really used.
        if (!c.stands) pressAfterDownload(*rig, charKey(' '));  // the notice, or the failure's wait
        else answerViewNow(*rig);
        runDownload(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
        EXPECT_TRUE(rig->terminal.script.empty());
        EXPECT_TRUE(screenContains(ps.console, " Breaking Connection"));
        const std::vector<std::uint8_t>& sent = ps.simulatedModule->received;
        ASSERT_FALSE(sent.empty());
        // Only the last byte sent tells the two endings apart: the break poll when the files
        // stand, something else when the line is broken at once.
        EXPECT_EQ(sent.back() == BreakPoll, c.stands);
        EXPECT_EQ(keyWaitShowing(rig->terminal, "View this file now") >= 0, c.stands);
        EXPECT_EQ(std::filesystem::exists("C12345.HIS"), c.stands);
        EXPECT_FALSE(ps.abortRequested);
    }
}

}  // namespace
