// The trace of downloads against the simulated module on the virtual clock: every line
// readable by the replay, what the program concluded for each kind of trouble, bytes as
// they crossed, and a trace that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "link/download_sequence.h"
#include "link/handshake.h"
#include "frame/trace_log.h"
#include "app/trace_option.h"
#include "sim/trace_replay.h"
#include "tests/support/link_rig.h"

namespace {

// Traces are opened on a program state or a bare log, fed by a simulated module, a byte source or
// direct calls, and compared as text with what should have been recorded. traceTo opens the log
// and hooks it to the serial device, so that a download run afterwards writes its own lines. The
// fault table goes through whole downloads by way of tracedDownload, while the later tests use the
// log functions directly. Stamps come from a clock the tests control, so expected lines can hold
// exact times. Where the open or the first write fails, the tests look at the failure fields, the
// status row and the download's result instead.
constexpr const char* Header = "VANTOLIX-TRACE 1 test";

// The result of openTraceLog is dropped here, so a failed open shows only in ps.trace.failed. The
// device gets the pointer either way, and downloads have to work with a failed log attached.
void traceTo(ProgramState& ps, const std::string& path) {
    openTraceLog(ps.trace, path, ps.clock, Header);
    ps.port.device.trace = &ps.trace;
}

void download(ProgramState& ps) {
    establishConnection(ps);
    // The sequence runs only on an established link with no abort pending; breakConnection follows
    // in either case, so a failed handshake is still closed.
    if (ps.link.up && !ps.abortRequested) downloadSequence(ps);
    breakConnection(ps, BreakWait::ForTheModule);
}

// The trace of one download from a module of `kind` with `fault`.
std::string tracedDownload(int kind, SimFault fault) {
    TempFolder folder;
    auto rig = rigWithModule(kind, fault, false);
    traceTo(rig->ps(), "run.trace");
    download(rig->ps());
    // Closing comes before reading because a received line may still be open, and closing ends it
    // with a line feed.
    closeTraceLog(rig->ps().trace);
    return readFileBytes("run.trace");
}

// The texts are looked for one by one as substrings: their order and any further lines in the
// trace are not checked.
struct FaultCase {
    int kind;
    SimFault fault;
    std::vector<const char*> lines;  // event texts the trace must hold, after the time
};

// The good kind 3 header completes with 64 characters; OddDigits leaves 63, which cannot be
// paired, and Overlong keeps 20000 where 64 fit. BadChecksum leaves a sum of 0x01 where a good
// block sums to 0x00.
const FaultCase FaultCases[] = {
    {3,
     SimFault::None,
     {"kind 3 (type reply: type code ", "block complete: 64 characters", "check header passed (sum 0x00)",
      "block complete: 16404 characters", "check history passed (CRC 0x", "result DOWNLOAD COMPLETED", "> CAN",
      "< ACK"}},
    {2,
     SimFault::None,
     {"kind 2 (ACK alone)", "check word block passed (sum 0x0000)", "check record block passed (sum 0x00)", "> EOT",
      "> ETX"}},
    {3, SimFault::BadCrc, {"check history failed: CRC expected 0x", "result DOWNLOAD ERROR  *** BAD DATA ***"}},
    {2,
     SimFault::BadChecksum,
     {"check header failed: sum 0x01, should be 0x00", "check word block failed: sum 0x0001, should be 0x0000"}},
    {3, SimFault::OddDigits, {"check header failed: odd number of digits (63)"}},
    {3,
     SimFault::Overlong,
     {"block overlong: more than 20000 characters, the rest is dropped",
      "check header failed: overlong: 20000 digits, room for 64"}},
    {3, SimFault::LowerCase, {"check header passed", "check history passed"}},
    {3, SimFault::Stall, {"link CONNECTION FAILED (DNLD): 800 quiet turns", "result DOWNLOAD ABORTED"}},
    {3, SimFault::Silent, {"> ENQ", "link CONNECTION NOT ESTABLISHED (WFA): no ACK or NAK in 800 turns"}},
};

TEST(TraceLog, EachDownloadTellsWhatTheProgramConcluded) {
    for (const FaultCase& c : FaultCases) {
        std::string trace = tracedDownload(c.kind, c.fault);
        SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + " " + simFaultName(c.fault));
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the trace begins with the header line.
        EXPECT_EQ(trace.rfind(std::string(Header) + "\n", 0), 0u);
        for (const char* line : c.lines) EXPECT_NE(trace.find(std::string(" ") + line), std::string::npos) << line;
        std::vector<ReplayEvent> events;
        std::string error;
        EXPECT_TRUE(parseTraceText(trace, events, error)) << error;
        EXPECT_FALSE(events.empty());
    }
}

TEST(TraceLog, BytesLandAsTheyCrossTheDevice) {
    TempFolder folder;
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.clock.virtualMicros = 0;
    traceTo(ps, "bytes.trace");
    // The literal is split after \x06 because a hex escape takes in all hex digits that follow;
    // joined, \x060a would be one value too large for a char.
    queueFromModule(*rig,
                    "\x06"
                    "0a\x1a");
    sendByte(ps.port, ps.console, 0x05);
    while (byteWaiting(ps.port, ps.console)) takeByte(ps.port);
    // Two milliseconds appear as 0.002000 on the next line's stamp.
    sleepMillis(ps.clock, 2);
    const std::uint8_t command[] = {0x01, 0x18};
    sendBytes(ps.port, ps.console, command, 2);
    EXPECT_EQ(readFileBytes("bytes.trace"),
              std::string(Header) + "\n0.000000 > ENQ\n0.000000 < ACK \"0a\" SUB\n0.002000 > SOH CAN\n");
    // A byte taken is on disk before the read that finds nothing more.
    queueFromModule(*rig, "7");
    ASSERT_TRUE(byteWaiting(ps.port, ps.console));
    takeByte(ps.port);
    // The text after the last line feed is the line still being built: its quote stays open
    // because more printable bytes may follow.
    EXPECT_EQ(readFileBytes("bytes.trace").substr(readFileBytes("bytes.trace").rfind('\n') + 1), "0.002000 < \"7");
    closeTraceLog(ps.trace);
    EXPECT_EQ(readFileBytes("bytes.trace").back(), '\n');
}

TEST(TraceLog, ACtrlCTheInterruptHandlerWroteIsTracedAtTheNextEvent) {
    TempFolder folder;
    Clock clock = makeVirtualClock();
    TraceLog trace;
    // The log keeps the address of this flag, and volatile sig_atomic_t is the type a signal
    // handler may portably write.
    volatile sig_atomic_t handlerWrote = 0;
    openTraceLog(trace, "run.trace", clock, "h");
    trace.interruptSent = &handlerWrote;
    const std::uint8_t ack = 6;
    traceReceived(trace, &ack, 1);
    handlerWrote = 1;  // in the middle of a received line
    // The flag is already set, yet this ACK joins the first one as "< ACK ACK": the Ctrl+C lines
    // wait until the received line is finished. Two quiet calls then give just one pair of them.
    traceReceived(trace, &ack, 1);
    traceQuietLine(trace);
    traceQuietLine(trace);
    closeTraceLog(trace);
    EXPECT_EQ(readFileBytes("run.trace"),
              "h\n0.000000 < ACK ACK\n0.000000 key Ctrl+C (sent by the interrupt handler)\n0.000000 > ETX\n");
    EXPECT_EQ(handlerWrote, 0);
}

TEST(TraceLog, ATraceThatCannotBeOpenedIsToldWithItsFile) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    ps.options.tracePath = "no-such-folder/vcm.trace";
    traceTo(ps, ps.options.tracePath);
    EXPECT_TRUE(ps.trace.failed);
    tellTraceFailure(ps);
    EXPECT_EQ(screenRow(ps.console, 25),
              statusRow("TRACE STOPPED: No such file or directory (no-such-folder/vcm.trace)"));
}

TEST(TraceLog, ATraceThatCannotBeWrittenIsToldOnceAndTheDownloadGoesOn) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    // /dev/full opens normally but refuses writes with ENOSPC, so the failure comes from writing
    // the header, before any download starts.
    traceTo(ps, "/dev/full");
    EXPECT_TRUE(ps.trace.failed);
    EXPECT_FALSE(tracing(ps.trace));
    tellTraceFailure(ps);
    EXPECT_EQ(screenRow(ps.console, 25), statusRow("TRACE STOPPED: No space left on device"));
    download(ps);
    EXPECT_TRUE(ps.link.dataValid);
    EXPECT_EQ(ps.link.moduleKind, 3);
    EXPECT_FALSE(ps.abortRequested);
    // The second call must leave the status row alone; the download's own message still standing
    // there shows that the failure is told once.
    tellTraceFailure(ps);
    EXPECT_EQ(screenRow(ps.console, 25), statusRow("DOWNLOAD COMPLETED")) << "told a second time";
}

TEST(TraceLog, ANewTraceTakesTheUmasksPermissionsAndAnOldOneIsAppendedTo) {
    TempFolder folder;
    Clock clock = makeVirtualClock();
    // Mask 027 turns a creation mode of 0666 into 0640. The mask belongs to the whole process, so
    // it is put back before anything can fail and leave the test.
    mode_t saved = umask(027);
    TraceLog trace;
    EXPECT_TRUE(openTraceLog(trace, "run.trace", clock, "first"));
    closeTraceLog(trace);
    umask(saved);
    struct stat st {};
    ASSERT_EQ(stat("run.trace", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(openTraceLog(trace, "run.trace", clock, "second"));
    traceEvent(trace, "key", "Esc");
    closeTraceLog(trace);
    EXPECT_EQ(readFileBytes("run.trace"), "first\nsecond\n0.000000 key Esc\n");
}

TEST(TraceLog, AFifoNobodyReadsNeverHoldsTheProgram) {
    TempFolder folder;
    ASSERT_EQ(mkfifo("nobody.fifo", 0600), 0);
    auto rig = rigWithModule(3, SimFault::None, false);
    ProgramState& ps = rig->ps();
    traceTo(ps, "nobody.fifo");
    EXPECT_TRUE(ps.trace.failed);
    // ENXIO is what a non-blocking, write-only open gives on a FIFO without a reader; a blocking
    // open would wait here forever.
    EXPECT_EQ(ps.trace.failureErrno, ENXIO);
}

TEST(TraceLog, AMissingFolderStopsTheTraceBeforeItBegins) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    traceTo(ps, "/nonexistent-folder/run.trace");
    EXPECT_TRUE(ps.trace.failed);
    EXPECT_EQ(ps.trace.failureErrno, ENOENT);
    download(ps);
    EXPECT_TRUE(ps.link.dataValid);
}

}  // namespace
