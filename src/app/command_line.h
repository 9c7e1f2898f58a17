// The command line: a download file to view, and the options that say how the program
// reaches the control module.
#pragma once
#include <string>
#include <vector>

#include "frame/program_state.h"

enum class CommandAction { Run, ShowHelp, ShowVersion, ListPorts, UsageError };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    RunOptions options;
    std::string error;   // for UsageError: what was wrong
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);
const char* usageText();
const char* versionText();
// A download file named on the command line, as a name or a path: its folder, the base
// name up to the last full stop, and one of the viewable extensions in any case. Sets
// lastFileName, the upper-case fileKindLetter and viewFolder (the folder written before
// the name, empty for a bare name); false, with lastFileName emptied and `problem`
// saying why, for any other argument (no viewable extension, a base name too long).
bool takeStartArgument(ProgramState& ps, const std::string& argument, std::string& problem);
