// Shared fixtures: a ProgramState on a virtual clock with a memory terminal, and (from
// temp_folder.h) a fresh temporary folder to work in.
#pragma once
#include <memory>
#include <string>

#include "console/memory_terminal.h"
#include "frame/program_state.h"
#include "tests/support/temp_folder.h"

// The keys of the download dialogue as the scenarios type them: Enter at the COM port,
// the folder and the date, then the owner, the heater serial and the module serial.
constexpr const char* DownloadDialogueKeys = "\r\r\rsmith j\rh-1\rc12345\r";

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
// The same for a module of `kind` with `fault`, paced or not, its other options default.
SimModule& attachSimulatedModule(TestRig& rig, int kind, SimFault fault, bool paced);

// The index of the first wait for a key, from wait `from` on, at which the terminal
// showed `text`; -1 when none did.
// No test writes into the user's own folders: XDG_DATA_HOME and XDG_CONFIG_HOME (where
// the fleet database and the remembered settings are kept by default) are set to a
// temporary folder of this test process, made at the first call (every rig makes it) and
// removed at the process's end; VANTOLIX_DB is unset. Its path.
const std::string& userFoldersApart();

int keyWaitShowing(const MemoryTerminal& t, const std::string& text, std::size_t from = 0);

// True when any of the 25 screen rows holds `text`.
bool screenContains(const Console& c, const std::string& text);
