// Ctrl+C while the program polls the line: the byte 3 goes to the module, the bell
// rings, and the program goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "console/key_input.h"
#include "link/handshake.h"
#include "frame/serial_port.h"
#include "frame/console_control.h"
#include "tests/support/test_support.h"

namespace {

// The handler runs beside the polling: the bell rings, and the wait goes on at its own
// rhythm instead of standing still for the second of a beep. The error comes 800 turns
// after the wake-up, so an Esc at 1.5 s finds it there and ends the wait without asking.
TEST(ConsoleControl, CtrlCWhilePollingSendsByteThreeAndGoesOn) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    SimOptions options;
    options.fault = SimFault::Silent;
    SimModule& module = attachSimulatedModule(*rig, options);
    openPort(ps, "COM1");
    installConsoleControl(ps);
    pressKey(rig->terminal, ctrlKey('c'), 300 * 1000);      // while the module is polled
    pressKey(rig->terminal, charKey('\x1b'), 1500 * 1000);  // after the connection error
    establishConnection(ps);
    EXPECT_EQ(std::count(module.received.begin(), module.received.end(), 3), 1);
    EXPECT_EQ(rig->terminal.bells, 1);
    EXPECT_EQ(std::count(module.received.begin(), module.received.end(), 5), 4);  // polling went on
    EXPECT_TRUE(ps.link.failed);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_FALSE(screenContains(ps.console, "Abort downloading"));
    EXPECT_LT(ps.clock.virtualMicros, 1600 * 1000);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    closePort(ps.port);
}

// A Ctrl+C typed while the program pauses is the control event at once; it never turns
// up at the next prompt as the character 3.
TEST(ConsoleControl, CtrlCDuringAPauseIsNoKeyForTheNextPrompt) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    SimModule& module = attachSimulatedModule(*rig, SimOptions{});
    openPort(ps, "COM1");
    installConsoleControl(ps);
    pressKey(rig->terminal, ctrlKey('c'), 400 * 1000);
    pressKey(rig->terminal, charKey('a'), 2000 * 1000);
    pauseMillis(ps.console, 1000);
    EXPECT_EQ(rig->terminal.bells, 1);
    EXPECT_EQ(std::count(module.received.begin(), module.received.end(), 3), 1);
    EXPECT_EQ(ps.clock.virtualMicros, 1000 * 1000);  // the pause kept its length
    EXPECT_EQ(readKey(ps.console), 'a');
    closePort(ps.port);
}

// On a real terminal Ctrl+C outside a key read arrives as SIGINT. With the simulated
// module there is no device for the handler to write to: the next look at the keyboard
// sends the byte 3 and rings the bell, once.
TEST(ConsoleControl, AnInterruptSignalReachesTheSimulatedModule) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    SimModule& module = attachSimulatedModule(*rig, SimOptions{});
    openPort(ps, "COM1");
    installConsoleControl(ps);
    std::raise(SIGINT);
    EXPECT_EQ(std::count(module.received.begin(), module.received.end(), 3), 0);  // not from the handler
    EXPECT_FALSE(keyAvailable(ps.console));
    EXPECT_FALSE(keyAvailable(ps.console));
    EXPECT_EQ(std::count(module.received.begin(), module.received.end(), 3), 1);
    EXPECT_EQ(rig->terminal.bells, 1);
    closePort(ps.port);
    signal(SIGINT, SIG_DFL);
}

TEST(ConsoleControl, CtrlCInAKeyReadIsTheCharacterThree) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    installConsoleControl(ps);
    pressKey(rig->terminal, ctrlKey('c'));
    EXPECT_EQ(readKey(ps.console), 3);
    EXPECT_EQ(rig->terminal.bells, 0);
}

}  // namespace
