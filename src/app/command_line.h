// The command line: a download file to view, the options that say how the program
// reaches the control module, and the batch options that work without the screen.
#pragma once
#include <string>
#include <vector>

#include "frame/run_options.h"

struct ViewerState;

enum class CommandAction {
    Run,
    ShowHelp,
    ShowVersion,
    ListPorts,
    Print,
    Index,
    Export,
    Summary,
    Report,
    Import,
    Fleet,
    UsageError
};

enum class ExportFormat { Csv, JsonLines, Text, Html };

// --import and --fleet: the database and what to do with it.
struct FleetCommand {
    std::string target;        // --db; empty: the default database
    bool dryRun = false;       // --import --dry-run
    std::string moduleSerial;  // --fleet --module
    bool moduleGiven = false;
};

// The character set of the batch options' output: the locale's (UTF-8 when its character
// set is UTF-8, else the files' own code page 437 bytes), or the one --encoding names.
enum class OutputEncoding { Locale, Cp437, Utf8 };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    RunOptions options;
    bool com1Given = false;  // --com1 named a device (it is remembered)
    bool com2Given = false;
    std::vector<std::string> operands;        // the arguments that are not options, in order
    bool detailed = false;                    // --print: the detailed layout of history files
    ExportFormat format = ExportFormat::Csv;  // --summary: Text unless --format says json
    bool formatGiven = false;
    std::string formatName;  // as given; checked against the batch option at the end
    std::string outputPath;  // --report --output FILE; empty: standard output
    OutputEncoding encoding = OutputEncoding::Locale;
    FleetCommand fleet;
    std::string error;  // for UsageError: what was wrong
};

// Options: --com1 PATH, --com2 PATH, --simulate[=KIND], --sim-fault NAME, --sim-no-pacing,
// --list-ports, --print FILE..., --detailed, --index [FOLDER], --export FILE...,
// --summary FILE..., --format csv|json (--export) or text|json (--summary), --report
// FILE... with --output FILE, --encoding cp437|utf-8, --import PATH... (--db TARGET,
// --dry-run), --fleet (--db TARGET, --module SERIAL, --format text|csv|json|html), --help,
// --version. "--" ends the options. A value given as the next
// argument may not look like an option ("--com1 --simulate" is a usage error).
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
const char* usageText();
const char* versionText();
// A download file named on the command line, as a name or a path: its folder, the base
// name up to the last full stop, and one of the viewable extensions in any case. Sets
// lastFileName, the fileKind and viewFolder (the folder written before
// the name, empty for a bare name); false, with lastFileName emptied and `problem`
// saying why, for any other argument (no viewable extension, a base name too long).
bool takeStartArgument(ViewerState& view, const std::string& argument, std::string& problem);
