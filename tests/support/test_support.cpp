// Shared fixtures for the tests.
#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The folder's path for the removal at the process's end, when the string may already be
// gone: a plain array has no destructor.
char userFoldersPath[64] = "";

void removeUserFolders() {
    std::error_code ec;
    if (userFoldersPath[0] != '\0') std::filesystem::remove_all(userFoldersPath, ec);
}

}  // namespace

const std::string& userFoldersApart() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/vantolix-test-home.XXXXXX";
        std::string made = ::mkdtemp(pattern) != nullptr ? pattern : "/nonexistent-vantolix-test-home";
        ::setenv("XDG_DATA_HOME", (made + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (made + "/config").c_str(), 1);
        ::unsetenv("VANTOLIX_DB");
        if (made.size() < sizeof userFoldersPath) {
            made.copy(userFoldersPath, made.size());
            std::atexit(removeUserFolders);
        }
        return made;
    }();
    return folder;
}

std::unique_ptr<TestRig> makePortlessRig() {
    userFoldersApart();
    auto rig = std::make_unique<TestRig>();
    rig->state = std::make_unique<ProgramState>();
    ProgramState& ps = *rig->state;
    ps.clock = makeVirtualClock();
    ps.console.clock = &ps.clock;
    // The serial devices present are those a test puts in folders of its own, never the
    // machine's.
    ps.options.deviceFolders = DeviceFolders{"/nonexistent-vantolix-test/by-id", "/nonexistent-vantolix-test"};
    rig->terminal.clock = &ps.clock;
    attachMemoryTerminal(ps.console, rig->terminal);
    initConsole(ps.console);
    return rig;
}

std::unique_ptr<TestRig> makeTestRig() {
    auto rig = makePortlessRig();
    // Tests never reach for the machine's real serial ports (a parallel test could hold
    // them): both ports start with a silent simulated module.
    SimOptions silent;
    silent.fault = SimFault::Silent;
    attachSimulatedModule(*rig, silent);
    return rig;
}

SimModule& attachSimulatedModule(TestRig& rig, const SimOptions& options) {
    ProgramState& ps = rig.ps();
    ps.options.simulate = true;
    ps.options.simOptions = options;
    ps.simulatedModule = std::make_unique<SimModule>();
    simInit(*ps.simulatedModule, options);
    return *ps.simulatedModule;
}

SimModule& attachSimulatedModule(TestRig& rig, int kind, SimFault fault, bool paced) {
    SimOptions options;
    options.kind = kind;
    options.fault = fault;
    options.paced = paced;
    return attachSimulatedModule(rig, options);
}

int keyWaitShowing(const MemoryTerminal& t, const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < t.shownAtKeyWaits.size(); ++i)
        if (t.shownAtKeyWaits[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

bool screenContains(const Console& c, const std::string& text) {
    for (int r = 1; r <= ScreenRows; ++r)
        if (screenRow(c, r).find(text) != std::string::npos) return true;
    return false;
}
