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
// A download file named on the command line: base name and one of the viewable
// extensions, in any case. Sets lastFileName and the upper-case fileKindLetter; false,
// with lastFileName emptied, for any other argument (no ".", or too long to hold).
bool takeStartArgument(ProgramState& ps, const std::string& argument);
