// Ctrl+C while the program polls the line: the byte 3 goes to the module, the bell
// rings, and the program goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/key_input.h"
#include "link/handshake.h"
#include "frame/serial_port.h"
#include "frame/console_control.h"
#include "tests/support/test_support.h"

namespace {

TEST(ConsoleControl, CtrlCWhilePollingSendsByteThreeAndGoesOn) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    SimOptions options;
    options.fault = SimFault::Silent;
    SimModule& module = attachSimulatedModule(*rig, options);
    openPort(ps, "COM1");
    installConsoleControl(ps);
    pressKey(rig->terminal, ctrlKey('c'), 300 * 1000);    // while the module is polled
    pressKey(rig->terminal, charKey('\x1b'), 5000 * 1000);  // after the connection error
    establishConnection(ps);
    EXPECT_EQ(std::count(module.received.begin(), module.received.end(), 3), 1);
    EXPECT_EQ(rig->terminal.bells, 1);
    EXPECT_EQ(std::count(module.received.begin(), module.received.end(), 5), 4);   // polling went on
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    closePort(ps);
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
