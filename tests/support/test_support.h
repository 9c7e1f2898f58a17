// Shared fixtures: a ProgramState on a virtual clock with a memory terminal, and a fresh
// temporary folder to work in.
#pragma once
#include <memory>
#include <sys/resource.h>
#include <string>

#include "console/memory_terminal.h"
#include "shell/program_state.h"

struct TestRig {
    std::unique_ptr<ProgramState> state;
    MemoryTerminal terminal;
    ProgramState& ps() { return *state; }
    Console& console() { return state->console; }
};

// The console is initialised (80x25, white on black); nothing else of start-up has run.
// Both ports carry a silent simulated module until a test attaches another module or
// turns options.simulate off to use real device paths.
std::unique_ptr<TestRig> makeTestRig();
// The same without a simulated module (no port can be opened): cheaper to make, for the
// fuzz checks that run many thousand times.
std::unique_ptr<TestRig> makePortlessRig();

// Puts a simulated module on both ports of the rig's program (as --simulate does).
SimModule& attachSimulatedModule(TestRig& rig, const SimOptions& options);

// Changes into a fresh temporary folder; changes back and removes it at the end.
struct TempFolder {
    std::string path;
    std::string previous;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Writes beyond `bytes` fail with EFBIG while this lives: a stand-in for a full disk
// (the tests run as root, which ignores file modes).
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

// True when any of the 25 screen rows holds `text`.
bool screenContains(const Console& c, const std::string& text);

// Whole files, byte for byte.
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
