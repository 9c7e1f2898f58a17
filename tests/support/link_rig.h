// Fixtures for the link tests: a program on a virtual clock with a simulated module on
// its port, a byte source that delivers exactly the bytes a test queues, and readers for
// the status row.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame/serial_port.h"
#include "tests/support/test_support.h"

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t Millis = 1000;  // virtual clock microseconds

// A program whose COM1 is a simulated module of `kind` with `fault`.
inline std::unique_ptr<TestRig> rigWithModule(int kind, SimFault fault = SimFault::None, bool paced = true) {
    auto rig = makeTestRig();
    attachSimulatedModule(*rig, kind, fault, paced);
    openPort(rig->ps(), "COM1");
    return rig;
}

// A module that never answers by itself: the test queues the bytes it "sends".
inline std::unique_ptr<TestRig> rigWithByteSource() { return rigWithModule(3, SimFault::Silent, true); }

inline SimModule& moduleOf(TestRig& rig) { return *rig.ps().simulatedModule; }

// Bytes the module will deliver, all due from `dueMicros` on.
inline void queueFromModule(TestRig& rig, const std::string& bytes, std::int64_t dueMicros = 0) {
    SimModule& m = moduleOf(rig);
    for (char ch : bytes) {
        m.outgoing.push_back(static_cast<std::uint8_t>(ch));
        m.outgoingDue.push_back(dueMicros);
    }
}

inline int countOnRow(const Console& c, int row, char ch) {
    std::string text = screenRow(c, row);
    return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

inline bool screenHas(const Console& c, const std::string& text) { return screenContains(c, text); }

// The first screen row that holds `text` (empty when none does).
inline std::string rowWith(const Console& c, const std::string& text) {
    for (int row = 1; row <= ScreenRows; ++row)
        if (screenRow(c, row).find(text) != std::string::npos) return screenRow(c, row);
    return "";
}

// A status row text, padded to the 80 columns it fills.
inline std::string statusRow(const std::string& text) {
    std::string row = " " + text;
    row.resize(ScreenColumns, ' ');
    return row;
}
