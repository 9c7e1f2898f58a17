// The port operations: the look-ahead byte, flushing, the COM port prompt, and devices
// that cannot be opened or fail while in use.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "link/handshake.h"
#include "frame/wire_bytes.h"
#include "tests/support/link_rig.h"
#include "tests/support/key_wait_screens.h"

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
    EXPECT_FALSE(byteWaiting(ps.port, ps.console));
    EXPECT_FALSE(ps.port.lookAheadValid);
    queueFromModule(*rig, "AB");
    EXPECT_TRUE(byteWaiting(ps.port, ps.console));
    EXPECT_TRUE(byteWaiting(ps.port, ps.console));
    EXPECT_EQ(moduleOf(*rig).outgoing.size(), 1u);  // the second call read nothing
    EXPECT_EQ(takeByte(ps.port), 'A');
    EXPECT_TRUE(byteWaiting(ps.port, ps.console));
    EXPECT_EQ(takeByte(ps.port), 'B');
    EXPECT_FALSE(byteWaiting(ps.port, ps.console));
}

TEST(LookAhead, FlushTakesWhatHasArrivedAndLeavesTheRest) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    queueFromModule(*rig, "012");
    queueFromModule(*rig, "34", 10 * Millis);  // still on its way
    flushInput(ps.port, ps.console);
    EXPECT_FALSE(byteWaiting(ps.port, ps.console));
    sleepMillis(ps.clock, 10);
    ASSERT_TRUE(byteWaiting(ps.port, ps.console));
    EXPECT_EQ(takeByte(ps.port), '3');
}

struct PromptCase {
    const char* keys;
    int prompts;  // times the prompt was shown
    bool aborted;
};

TEST(AskComPort, KeysThatAreNoAnswerAskAgain) {
    const PromptCase cases[] = {
        {"\r", 1, false},   {"3\r", 2, false},   {"A\r", 2, false},
        {"\b\r", 2, false}, {"\x1bN", 1, false}, {"\x1bY", 1, true},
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
        EXPECT_FALSE(ps.settings.changed) << t.keys;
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
    EXPECT_FALSE(ps.settings.changed);
    EXPECT_EQ(rowsStartingWith(ps.console, " Enter COM Port [1,2]: <1> "), 2);
}

TEST(AskComPort, UnreadableConsoleAbortsInsteadOfAskingForever) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.console.backend.readEvent = nullptr;  // every key read now fails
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
    EXPECT_FALSE(openPort(ps, "COM1"));  // shows nothing and takes no key
    typeText(rig->terminal, "2");
    askComPort(ps);
    EXPECT_EQ(ps.comPort, 2);
    EXPECT_TRUE(ps.settings.changed);
    EXPECT_TRUE(ps.port.isOpen);
    EXPECT_EQ(ps.port.device.path, pty.slavePath);
    EXPECT_TRUE(screenHas(ps.console, " Install serial cable from COM2 port to Velthar Control Module"));
    // The device really is the port: a byte sent reaches the far side.
    sendByte(ps.port, ps.console, WireEnq);
    char got = 0;
    EXPECT_EQ(read(pty.master, &got, 1), 1);
    EXPECT_EQ(got, WireEnq);
    closePort(ps.port);
    EXPECT_EQ(ps.port.device.kind, DeviceKind::Closed);
}

TEST(PortFailures, MissingDeviceIsSilentAndTheLinkWaitsRunOut) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.options.simulate = false;
    ps.options.com1Path = "/nonexistent/vantolix-com1";
    pressKey(rig->terminal, charKey('\x1b'), 5000 * Millis);  // after the link error
    EXPECT_FALSE(openPort(ps, "COM1"));
    EXPECT_EQ(rig->terminal.script.size(), 1u);  // no box waited for a key
    establishConnection(ps);
    EXPECT_TRUE(screenHas(ps.console, " *** ERROR *** CONNECTION NOT ESTABLISHED (WFA)"));
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);  // no second box took a key
}

TEST(PortFailures, DeviceGoneMidUseIsReportedOnce) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.options.simulate = false;
    ps.options.com1Path = pty.slavePath;
    ASSERT_TRUE(openPort(ps, "COM1"));
    pty.closeMaster();  // the adapter is pulled out
    typeText(rig->terminal, "\r");
    for (int turn = 0; turn < 500; ++turn) {
        EXPECT_FALSE(byteWaiting(ps.port, ps.console));
        sendByte(ps.port, ps.console, WireEnq);
    }
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    // Opening it again shows nothing by itself: the COM port question tells the fate.
    openPort(ps, "COM1");
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST(AskComPort, ADeviceThatDoesNotOpenIsToldInFullAndInABoxOfTheUsersWords) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.options.simulate = false;
    ps.options.com1Path = "/nonexistent/vantolix-com1";
    EXPECT_FALSE(openPort(ps, "COM1"));
    KeyWaitScreens seen;
    seen.attach(ps.console);
    typeText(rig->terminal, "\r\r\x1bY");  // Enter, the box's OK, Esc, abort
    askComPort(ps);
    EXPECT_TRUE(ps.abortRequested);
    // The question names the failure before any key is asked for.
    const std::string first = seen.firstShowing(" Enter COM Port [1,2]: <1>");
    EXPECT_NE(first.find("There is no serial device /nonexistent/vantolix-com1"), std::string::npos) << first;
    const std::string box = seen.firstShowing("Serial port");
    EXPECT_NE(box.find("--list-ports"), std::string::npos) << box;
    EXPECT_FALSE(seen.anyShowing("ComOpen"));
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

}  // namespace

namespace {

// The rows of the message that begins `start` on `screen`, trailing blanks cut: its first
// row and the rows that go on in the advice column below it.
std::vector<std::string> messageRows(const std::string& screen, const std::string& start) {
    std::vector<std::string> rows;
    for (const std::string& row : screenRows(screen)) {
        const bool goesOn = !rows.empty() && row.rfind(std::string(15, ' '), 0) == 0 && row.size() > 15;
        if (row.rfind(start, 0) == 0 || goesOn) rows.push_back(row);
        else if (!rows.empty()) break;
    }
    return rows;
}

TEST(AskComPort, ADeviceThatDoesNotOpenIsToldInWholeWordsWhateverTheLengthOfItsName) {
    for (int extra = 0; extra < 24; ++extra) {
        SCOPED_TRACE(extra);
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        ps.options.simulate = false;
        ps.options.com1Path = "/nonexistent/tty" + std::string(static_cast<std::size_t>(extra), 'x');
        EXPECT_FALSE(openPort(ps, "COM1"));
        KeyWaitScreens seen;
        seen.attach(ps.console);
        typeText(rig->terminal, "\x1bY");  // Esc, abort
        askComPort(ps);
        const std::string said = "There is no serial device " + ps.options.com1Path +
                                 ". Run 'vantolix --list-ports' to see the serial devices present.";
        const std::vector<std::string> rows =
            messageRows(seen.firstShowing(" Enter COM Port [1,2]: <1>"), " There is no serial device");
        ASSERT_FALSE(rows.empty());
        std::string joined;
        for (const std::string& row : rows) {
            EXPECT_LE(row.size(), 79u) << row;  // the terminal's own wrap would cut a word
            joined += (joined.empty() ? "" : " ") + row.substr(row.find_first_not_of(' '));
        }
        EXPECT_EQ(joined, said);
    }
}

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
    first.reset();                  // the adapter is pulled out
    typeText(rig->terminal, "\r");  // dismisses the one ComRead box
    EXPECT_FALSE(byteWaiting(ps.port, ps.console));
    ASSERT_EQ(unlink("adapter"), 0);  // and plugged in again: a new device behind the name
    ASSERT_EQ(symlink(second.slavePath.c_str(), "adapter"), 0);
    typeText(rig->terminal, "\r");  // Enter keeps COM1
    askComPort(ps);
    EXPECT_EQ(ps.comPort, 1);
    EXPECT_TRUE(ps.port.isOpen);
    sendByte(ps.port, ps.console, WireEnq);
    pollfd arrival{second.master, POLLIN, 0};
    ASSERT_EQ(poll(&arrival, 1, 2000), 1);  // never block the test on a byte that is not sent
    char got = 0;
    EXPECT_EQ(read(second.master, &got, 1), 1);
    EXPECT_EQ(got, WireEnq);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    closePort(ps.port);
}

}  // namespace

namespace {

// A folder standing in for /dev: the adapters a test plugs in are pseudo-terminals
// linked there under their kernel names, with by-id links beside them.
struct DeviceFolder {
    TempFolder folder;
    std::string byId = folder.path + "/by-id";
    std::vector<std::unique_ptr<PtyPair>> adapters;
    DeviceFolder() { std::filesystem::create_directory(byId); }
    DeviceFolders folders() const { return DeviceFolders{byId, folder.path}; }
    PtyPair& plug(const std::string& kernelName, const std::string& idName) {
        adapters.push_back(std::make_unique<PtyPair>());
        PtyPair& pty = *adapters.back();
        const std::string device = folder.path + "/" + kernelName;
        EXPECT_EQ(symlink(pty.slavePath.c_str(), device.c_str()), 0);
        if (!idName.empty()) {
            EXPECT_EQ(symlink(device.c_str(), (byId + "/" + idName).c_str()), 0);
        }
        return pty;
    }
};

constexpr const char* FtdiId = "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";

TEST(SerialDevices, ListedByIdFirstWithoutLinksWhoseDeviceHasGone) {
    DeviceFolder dev;
    dev.plug("ttyUSB0", FtdiId);
    dev.plug("ttyACM0", "");
    ASSERT_EQ(symlink((dev.folder.path + "/ttyUSB7").c_str(), (dev.byId + "/usb-Unplugged-if00-port0").c_str()), 0);
    writeFileBytes(dev.folder.path + "/tty3", "");  // no serial device name: never looked at
    const std::vector<std::string> expected = {dev.byId + "/" + FtdiId, dev.folder.path + "/ttyACM0",
                                               dev.folder.path + "/ttyUSB0"};
    EXPECT_EQ(listSerialDevices(dev.folders()), expected);
    // The two names of the adapter lead to one device.
    EXPECT_EQ(deviceBehind(expected[0]), deviceBehind(expected[2]));
    EXPECT_NE(deviceBehind(expected[1]), deviceBehind(expected[2]));
}

TEST(SerialDevices, TheFoldersComeFromTheTestsVariableOrAreTheSystems) {
    struct Case {
        const char* text;
        std::string byId, devices;
    };
    const Case cases[] = {
        {nullptr, "/dev/serial/by-id", "/dev"},   {"", "/dev/serial/by-id", "/dev"},
        {"/t/dev", "/dev/serial/by-id", "/dev"},  // one folder is not enough
        {":/t/dev", "/dev/serial/by-id", "/dev"}, {"/t/by-id:/t/dev", "/t/by-id", "/t/dev"},
    };
    for (const Case& c : cases) {
        DeviceFolders f = deviceFoldersFrom(c.text);
        EXPECT_EQ(f.byId, c.byId) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(f.devices, c.devices) << (c.text ? c.text : "(unset)");
    }
}

// A laptop whose only port is a USB adapter: COM1's device is absent.
struct LaptopRig {
    DeviceFolder dev;
    std::unique_ptr<TestRig> rig = makeTestRig();
    ProgramState& ps = rig->ps();
    KeyWaitScreens seen;
    LaptopRig() {
        ps.options.simulate = false;
        ps.options.deviceFolders = dev.folders();
        ps.options.com1Path = dev.folder.path + "/ttyS0";
        ps.options.com2Path = dev.folder.path + "/ttyS1";
        openPort(ps, "COM1");
        seen.attach(ps.console);
    }
};

bool reachesFarSide(ProgramState& ps, PtyPair& pty) {
    sendByte(ps.port, ps.console, WireEnq);
    pollfd arrival{pty.master, POLLIN, 0};
    char got = 0;
    return poll(&arrival, 1, 2000) == 1 && read(pty.master, &got, 1) == 1 && got == WireEnq;
}

TEST(AskComPort, WithItsDeviceAbsentAndOneAdapterPresentEnterTakesTheAdapter) {
    LaptopRig laptop;
    ProgramState& ps = laptop.ps;
    PtyPair& adapter = laptop.dev.plug("ttyUSB0", FtdiId);
    const std::string byId = laptop.dev.byId + "/" + FtdiId;
    typeText(laptop.rig->terminal, "\r");
    askComPort(ps);
    // A long name runs on in the next row.
    std::string question = laptop.seen.firstShowing(" Enter COM Port [1,2]: <3>");
    question.erase(std::remove(question.begin(), question.end(), '\n'), question.end());
    EXPECT_NE(question.find(" Serial devices present:"), std::string::npos) << question;
    EXPECT_NE(question.find("  3 = " + byId), std::string::npos) << question;
    EXPECT_NE(question.find("  4 = " + laptop.dev.folder.path + "/ttyUSB0"), std::string::npos) << question;
    EXPECT_NE(question.find(" COM1 has no device; Enter takes 3 = "), std::string::npos) << question;
    EXPECT_EQ(ps.comPort, 1);
    EXPECT_FALSE(ps.settings.changed);  // the configuration keeps COM1
    EXPECT_EQ(ps.options.com1Path, byId);
    EXPECT_EQ(ps.portMemory.pending[0], byId);
    EXPECT_TRUE(screenHas(ps.console, " Install serial cable from COM1 port to Velthar Control Module"));
    EXPECT_TRUE(reachesFarSide(ps, adapter));
    EXPECT_EQ(laptop.rig->terminal.readsPastEnd, 0);
}

TEST(AskComPort, ANumberFromThreeUsesThatDeviceForTheComPortInUse) {
    LaptopRig laptop;
    ProgramState& ps = laptop.ps;
    ps.comPort = 2;
    laptop.dev.plug("ttyUSB0", FtdiId);
    PtyPair& second = laptop.dev.plug("ttyUSB1", "");
    typeText(laptop.rig->terminal, "5");  // 3 and 4 are the first adapter's names
    askComPort(ps);
    // Two adapters: Enter keeps its meaning, the default is the COM port in use.
    const std::string question = laptop.seen.firstShowing(" Enter COM Port [1,2]: <2>");
    EXPECT_NE(question.find("  5 = " + laptop.dev.folder.path + "/ttyUSB1"), std::string::npos) << question;
    EXPECT_EQ(question.find("Enter takes"), std::string::npos) << question;
    EXPECT_EQ(ps.comPort, 2);
    EXPECT_EQ(ps.options.com2Path, laptop.dev.folder.path + "/ttyUSB1");
    EXPECT_EQ(ps.portMemory.pending[1], ps.options.com2Path);
    EXPECT_EQ(ps.portMemory.pending[0], "");
    EXPECT_TRUE(reachesFarSide(ps, second));
}

TEST(AskComPort, ANumberWithoutADeviceAndTheSimulatedModuleOfferNothing) {
    LaptopRig laptop;
    ProgramState& ps = laptop.ps;
    laptop.dev.plug("ttyUSB0", "");
    typeText(laptop.rig->terminal, "4\x1bY");  // 4 is no device here: asked again, then Esc
    askComPort(ps);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_EQ(ps.options.com1Path, laptop.dev.folder.path + "/ttyS0");

    auto simulated = makeTestRig();
    simulated->ps().options.deviceFolders = laptop.dev.folders();
    typeText(simulated->terminal, "\r");
    askComPort(simulated->ps());
    EXPECT_FALSE(screenHas(simulated->ps().console, "Serial devices present"));
    EXPECT_TRUE(screenHas(simulated->ps().console, " Enter COM Port [1,2]: <1> "));
}

}  // namespace
