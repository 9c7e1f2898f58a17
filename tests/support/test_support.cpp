// Shared fixtures for the tests.
#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "platform/folder_ops.h"

std::unique_ptr<TestRig> makePortlessRig() {
    auto rig = std::make_unique<TestRig>();
    rig->state = std::make_unique<ProgramState>();
    ProgramState& ps = *rig->state;
    ps.clock = makeVirtualClock();
    ps.console.clock = &ps.clock;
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

TempFolder::TempFolder() {
    previous = currentFolder();
    std::string pattern = (std::filesystem::temp_directory_path() / "vantolix-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path = name.data();
    changeFolder(path);
}

TempFolder::~TempFolder() {
    changeFolder(previous);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool screenContains(const Console& c, const std::string& text) {
    for (int r = 1; r <= ScreenRows; ++r)
        if (screenRow(c, r).find(text) != std::string::npos) return true;
    return false;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
