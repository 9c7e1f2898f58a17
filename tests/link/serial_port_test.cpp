// The port operations: the look-ahead byte, flushing, the COM port prompt, and devices
// that cannot be opened or fail while in use.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "link/handshake.h"
#include "frame/wire_bytes.h"
#include "tests/link/link_rig.h"

namespace {

// A pseudo-terminal whose slave side stands in for a serial device.
struct PtyPair {
    int master = -1;
    std::string slavePath;
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slavePath = ptsname(master);
    }
    ~PtyPair() { closeMaster(); }
    void closeMaster() {
        if (master >= 0) close(master);
        master = -1;
    }
};

int rowsStartingWith(const Console& c, const std::string& prefix) {
    int n = 0;
    for (int row = 1; row <= ScreenRows; ++row)
        if (screenRow(c, row).rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST(LookAhead, AskingTwiceReadsOneByte) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    EXPECT_FALSE(byteWaiting(ps));
    EXPECT_FALSE(ps.port.lookAheadValid);
    queueFromModule(*rig, "AB");
    EXPECT_TRUE(byteWaiting(ps));
    EXPECT_TRUE(byteWaiting(ps));
    EXPECT_EQ(moduleOf(*rig).outgoing.size(), 1u);   // the second call read nothing
    EXPECT_EQ(takeByte(ps), 'A');
    EXPECT_TRUE(byteWaiting(ps));
    EXPECT_EQ(takeByte(ps), 'B');
    EXPECT_FALSE(byteWaiting(ps));
}

TEST(LookAhead, FlushTakesWhatHasArrivedAndLeavesTheRest) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    queueFromModule(*rig, "012");
    queueFromModule(*rig, "34", 10 * Millis);   // still on its way
    ps.receiveLength = 7;
    flushInput(ps);
    EXPECT_EQ(ps.receiveLength, 0);
    EXPECT_FALSE(byteWaiting(ps));
    sleepMillis(ps.clock, 10);
    ASSERT_TRUE(byteWaiting(ps));
    EXPECT_EQ(takeByte(ps), '3');
}

struct PromptCase {
    const char* keys;
    int prompts;        // times the prompt was shown
    bool aborted;
};

TEST(AskComPort, KeysThatAreNoAnswerAskAgain) {
    const PromptCase cases[] = {
        {"\r", 1, false},
        {"3\r", 2, false},
        {"A\r", 2, false},
        {"\b\r", 2, false},
        {"\x1bN", 1, false},
        {"\x1bY", 1, true},
    };
    for (const PromptCase& t : cases) {
        auto rig = rigWithByteSource();
        ProgramState& ps = rig->ps();
        typeText(rig->terminal, t.keys);
        askComPort(ps);
        EXPECT_EQ(rowsStartingWith(ps.console, " Enter COM Port [1,2]: <1> "), t.prompts) << t.keys;
        EXPECT_EQ(ps.abortRequested, t.aborted) << t.keys;
        EXPECT_EQ(screenHas(ps.console, " Install serial cable from COM1 port to Velthar Control Module"), !t.aborted)
            << t.keys;
        EXPECT_EQ(ps.comPort, 1);
        EXPECT_FALSE(ps.configChanged) << t.keys;
        EXPECT_TRUE(rig->terminal.script.empty()) << t.keys;
    }
}

TEST(AskComPort, AnExtendedKeyIsNoAnswer) {
    // Alt+N is the extended pair 0, 49: its second code must not pass for "1".
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    pressKey(rig->terminal, altKey('n'));
    typeText(rig->terminal, "\r");
    askComPort(ps);
    EXPECT_FALSE(ps.configChanged);
    EXPECT_EQ(rowsStartingWith(ps.console, " Enter COM Port [1,2]: <1> "), 2);
}

TEST(AskComPort, UnreadableConsoleAbortsInsteadOfAskingForever) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.console.backend.readEvent = nullptr;   // every key read now fails
    askComPort(ps);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_EQ(rowsStartingWith(ps.console, " Enter COM Port [1,2]: <1> "), 1);
    EXPECT_FALSE(screenHas(ps.console, "Install serial cable"));
}

TEST(AskComPort, ChoosingAPortReopensItsDevice) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.options.simulate = false;
    ps.options.com1Path = "/nonexistent/vantolix-com1";
    ps.options.com2Path = pty.slavePath;
    typeText(rig->terminal, "\r");   // dismisses the box about COM1
    EXPECT_FALSE(openPort(ps, "COM1"));
    typeText(rig->terminal, "2");
    askComPort(ps);
    EXPECT_EQ(ps.comPort, 2);
    EXPECT_TRUE(ps.configChanged);
    EXPECT_TRUE(ps.port.isOpen);
    EXPECT_EQ(ps.port.device.path, pty.slavePath);
    EXPECT_TRUE(screenHas(ps.console, " Install serial cable from COM2 port to Velthar Control Module"));
    // The device really is the port: a byte sent reaches the far side.
    sendByte(ps, WireEnq);
    char got = 0;
    EXPECT_EQ(read(pty.master, &got, 1), 1);
    EXPECT_EQ(got, WireEnq);
    closePort(ps);
    EXPECT_EQ(ps.port.device.kind, DeviceKind::Closed);
}

TEST(PortFailures, MissingDeviceIsReportedOnceAndThenSilent) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.options.simulate = false;
    ps.options.com1Path = "/nonexistent/vantolix-com1";
    typeText(rig->terminal, "\r");                            // the one box
    pressKey(rig->terminal, charKey('\x1b'), 5000 * Millis);  // after the link error
    EXPECT_FALSE(openPort(ps, "COM1"));
    EXPECT_EQ(rig->terminal.script.size(), 1u);
    establishConnection(ps);
    EXPECT_TRUE(screenHas(ps.console, " *** ERROR *** CONNECTION NOT ESTABLISHED (WFA)"));
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);   // no second box took a key
}

TEST(PortFailures, DeviceGoneMidUseIsReportedOnce) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.options.simulate = false;
    ps.options.com1Path = pty.slavePath;
    ASSERT_TRUE(openPort(ps, "COM1"));
    pty.closeMaster();   // the adapter is pulled out
    typeText(rig->terminal, "\r");
    for (int turn = 0; turn < 500; ++turn) {
        EXPECT_FALSE(byteWaiting(ps));
        sendByte(ps, WireEnq);
    }
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    // Choosing the port again tries the device again, and tells its fate in one box.
    typeText(rig->terminal, "\r");
    EXPECT_FALSE(openPort(ps, "COM1"));
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

}  // namespace

namespace {

TEST(AskComPort, EnterTriesAFailedDeviceAgain) {
    TempFolder folder;
    auto first = std::make_unique<PtyPair>();
    PtyPair second;
    ASSERT_FALSE(first->slavePath.empty());
    ASSERT_FALSE(second.slavePath.empty());
    ASSERT_EQ(symlink(first->slavePath.c_str(), "adapter"), 0);
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.options.simulate = false;
    ps.options.com1Path = folder.path + "/adapter";
    ASSERT_TRUE(openPort(ps, "COM1"));
    first.reset();                      // the adapter is pulled out
    typeText(rig->terminal, "\r");      // dismisses the one ComRead box
    EXPECT_FALSE(byteWaiting(ps));
    ASSERT_EQ(unlink("adapter"), 0);    // and plugged in again: a new device behind the name
    ASSERT_EQ(symlink(second.slavePath.c_str(), "adapter"), 0);
    typeText(rig->terminal, "\r");      // Enter keeps COM1
    askComPort(ps);
    EXPECT_EQ(ps.comPort, 1);
    EXPECT_TRUE(ps.port.isOpen);
    sendByte(ps, WireEnq);
    pollfd arrival{second.master, POLLIN, 0};
    ASSERT_EQ(poll(&arrival, 1, 2000), 1);   // never block the test on a byte that is not sent
    char got = 0;
    EXPECT_EQ(read(second.master, &got, 1), 1);
    EXPECT_EQ(got, WireEnq);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    closePort(ps);
}

}  // namespace
