// The command line: a download file to view, and the options that say how the program
// reaches the control module.
#pragma once
#include <string>
#include <vector>

#include "shell/program_state.h"

enum class CommandAction { Run, ShowHelp, ShowVersion, ListPorts, UsageError };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    RunOptions options;
    std::string error;   // for UsageError: what was wrong
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);
const char* usageText();
const char* versionText();
