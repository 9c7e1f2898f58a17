// The devices behind COM1 and COM2, remembered per user: --com1 PATH and --com2 PATH
// given once are kept in $XDG_CONFIG_HOME/vantolix/ports (default ~/.config/vantolix/ports),
// a text file of two lines (COM1's device, then COM2's; an empty line keeps the default).
// VANTOLIX_COM1 and VANTOLIX_COM2 name a device for one run without changing the file.
#pragma once
#include <string>

struct Console;
struct ProgramState;
struct RunOptions;
struct PortMemory;


struct RememberedPorts {
    std::string com1;  // empty: not remembered
    std::string com2;
};

// What the environment says; null for a variable that is not set.
struct PortEnvironment {
    const char* xdgConfigHome = nullptr;
    const char* home = nullptr;
    const char* com1 = nullptr;
    const char* com2 = nullptr;
};

// The ports file's path, or "" when neither an absolute XDG_CONFIG_HOME nor HOME is set.
std::string portsFilePath(const PortEnvironment& env);
// The remembered devices; both empty when the file is missing or cannot be read. A file
// that is there and cannot be read (no plain file, larger than a ports file can be, a
// read error) sets `problem` to its path and the reason.
RememberedPorts loadRememberedPorts(const std::string& path, std::string& problem);
// Creates the folders as needed and writes the file through the atomic writer. False
// with `error` (an errno value) when it could not be written; the old file then stays.
bool saveRememberedPorts(const std::string& path, const RememberedPorts& ports, int& error);

// Sets the options' device paths: the command line (`com1Given`, `com2Given`: the paths
// already in `options`), else the environment, else the remembered device, else the
// default. Devices given on the command line become `memory`'s pending ones, kept once
// they have opened. Temporary files of the ports file that a killed run left are removed.
void settlePortPaths(RunOptions& options, bool com1Given, bool com2Given, const PortEnvironment& env,
                     PortMemory& memory);
// COM `number`'s device has opened as `openedPath`: when it is that number's pending
// device, it is written to the ports file (the other line as the file has it). False,
// with `memory.warning` saying why, when it could not be kept; the run goes on with it.
bool rememberOpenedDevice(PortMemory& memory, int number, const std::string& openedPath);

// The port in use has opened: its device is kept when it was chosen in this run.
void rememberPortInUse(ProgramState& ps);
// A ports file that is there but could not be read, told above the main prompt.
void tellPortsFileProblem(Console& c, const PortMemory& memory);
