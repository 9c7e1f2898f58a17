// The options table and its checks; the usage text.
#include "app/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "frame/viewer_state.h"
#include "platform/folder_ops.h"
#include "platform/option_table.h"

namespace {

using Option = OptionSpec<CommandLine>;

// Puts the refusal into cl and returns false, so that an apply function or a check can end with
// "return usageError(...)". It overwrites the action, so after it cl no longer tells which batch
// option was chosen.
bool usageError(CommandLine& cl, std::string message) {
    cl.action = CommandAction::UsageError;
    cl.error = std::move(message);
    return false;
}

// The name here is the one the messages show, so it has to match the spelling in optionTable.
struct BatchOptionName {
    CommandAction action;
    const char* name;
};

// This table also decides what a batch action is: isBatchAction answers from it. An action left
// out would be refused --encoding, would not be asked for its files, and could be replaced by
// another batch option without a message.
constexpr BatchOptionName BatchOptions[] = {
    {CommandAction::Print, "--print"},     {CommandAction::Index, "--index"},   {CommandAction::Export, "--export"},
    {CommandAction::Summary, "--summary"}, {CommandAction::Report, "--report"}, {CommandAction::Import, "--import"},
    {CommandAction::Fleet, "--fleet"},
};

// Gives an empty string, not null, for an action outside the table. isBatchAction reads the first
// character of the result and the messages append it, so a null would break both.
const char* batchOptionName(CommandAction action) {
    for (const BatchOptionName& b : BatchOptions)
        if (b.action == action) return b.name;
    return "";
}

// An empty name means no row was found: Run, ShowHelp, ShowVersion, ListPorts and UsageError all
// give false.
bool isBatchAction(CommandAction action) { return *batchOptionName(action) != '\0'; }

// The formats each batch option that has them takes, by their names.
struct FormatName {
    // Action and name together are the key, since "json" stands here once for each of three
    // actions.
    CommandAction action;
    const char* name;
    ExportFormat format;
};

// Print, Index, Report and Import have no row, so --format with one of them falls through both
// loops of resolveFormat to its last message.
constexpr FormatName FormatNames[] = {
    {CommandAction::Export, "csv", ExportFormat::Csv},       {CommandAction::Export, "json", ExportFormat::JsonLines},
    {CommandAction::Summary, "text", ExportFormat::Text},    {CommandAction::Summary, "json", ExportFormat::JsonLines},
    {CommandAction::Fleet, "text", ExportFormat::Text},      {CommandAction::Fleet, "csv", ExportFormat::Csv},
    {CommandAction::Fleet, "json", ExportFormat::JsonLines}, {CommandAction::Fleet, "html", ExportFormat::Html},
};

// What --format says with each batch option that takes it, when it names no format of it.
struct FormatProblem {
    // One row for each action that has rows in FormatNames. Without it, a wrong name would get the
    // message that --format does not go with that option at all.
    CommandAction action;
    const char* text;
};

// The texts list the names of FormatNames by hand, so a format added there has to be added here
// and in usageText too.
constexpr FormatProblem FormatProblems[] = {
    {CommandAction::Export, "--format takes csv or json"},
    {CommandAction::Summary, "--format with --summary takes text or json"},
    {CommandAction::Fleet, "--format with --fleet takes text, csv, json or html"},
};

// The same batch option given twice is accepted; two different ones are refused in the order they
// were given: "--print --index" gives "--print and --index cannot be combined". An action outside
// BatchOptions, such as the initial Run, is simply replaced.
bool chooseBatchAction(CommandLine& cl, CommandAction action) {
    if (isBatchAction(cl.action) && cl.action != action)
        return usageError(
            cl, std::string(batchOptionName(cl.action)) + " and " + batchOptionName(action) + " cannot be combined");
    cl.action = action;
    return true;
}

// An empty kind, as from a plain --simulate, leaves simOptions.kind at its default. Whether the
// other simulator options fit is left to checkCombination, so they may stand before or after this
// one.
bool applySimulate(CommandLine& cl, const std::string& kind) {
    cl.options.simulate = true;
    if (kind.empty()) return true;
    if (kind == "2" || kind == "3") {
        // The comparison above leaves just the one-character strings "2" and "3", so subtracting
        // '0' gives the number: '3' - '0' is 3.
        cl.options.simOptions.kind = kind[0] - '0';
        return true;
    }
    // "old" is not a kind of its own: it is kind 2 with oldError set on top.
    if (kind == "old") {
        cl.options.simOptions.kind = 2;
        cl.options.simOptions.oldError = true;
        return true;
    }
    return usageError(cl, "--simulate takes 2, 3 or old");
}

// The fault is written straight into the simulator's options. simulatorOptionGiven later takes any
// value but SimFault::None as the sign that the option was used.
bool applySimFault(CommandLine& cl, const std::string& name) {
    if (simFaultFromName(name, cl.options.simOptions.fault)) return true;
    return usageError(cl, "unknown fault " + name);
}

// The name is only kept here, because what it means depends on the batch option, which may come
// later: in "--format json --export" the action is still Run at this point. resolveFormat looks it
// up once all options are read. When the option is repeated, the last name counts.
bool applyFormat(CommandLine& cl, const std::string& name) {
    cl.formatGiven = true;
    cl.formatName = name;
    return true;
}

// There is no separate flag for this option: checkCombination takes a path that is not empty as
// the sign that it was given.
bool applyOutput(CommandLine& cl, const std::string& path) {
    cl.outputPath = path;
    return true;
}

// --format's name for the batch option chosen; the default format without one.
bool resolveFormat(CommandLine& cl) {
    // CommandLine starts with Csv, which suits --export, so the two actions that print text by
    // default are changed here. This has to come before the formatGiven test, which leaves early
    // when there is no --format.
    if (cl.action == CommandAction::Summary || cl.action == CommandAction::Fleet) cl.format = ExportFormat::Text;
    if (!cl.formatGiven) return true;
    for (const FormatName& f : FormatNames) {
        // Both parts must match. "--summary --format csv" passes over the csv rows of Export and
        // Fleet, finds no row of its own and ends with Summary's text from FormatProblems.
        if (f.action != cl.action || cl.formatName != f.name) continue;
        cl.format = f.format;
        return true;
    }
    for (const FormatProblem& p : FormatProblems)
        if (p.action == cl.action) return usageError(cl, p.text);
    // Reached when the action takes no format at all, for example --print or a plain run.
    return usageError(cl, "--format goes with --export, --summary or --fleet");
}

// OutputEncoding::Locale has no name to ask for it by, because checkCombination reads it as
// "--encoding was not given". Names are compared exactly, in lower case.
bool applyEncoding(CommandLine& cl, const std::string& name) {
    if (name == "cp437") cl.encoding = OutputEncoding::Cp437;
    else if (name == "utf-8" || name == "utf8") cl.encoding = OutputEncoding::Utf8;
    else return usageError(cl, "--encoding takes cp437 or utf-8");
    return true;
}

// Sets the action directly, not through chooseBatchAction, so it replaces a batch option read
// earlier without calling that a conflict.
bool applyHelp(CommandLine& cl, const std::string&) {
    cl.action = CommandAction::ShowHelp;
    return true;
}
bool applyVersion(CommandLine& cl, const std::string&) {
    cl.action = CommandAction::ShowVersion;
    return true;
}
bool applyListPorts(CommandLine& cl, const std::string&) {
    cl.action = CommandAction::ListPorts;
    return true;
}
// The path and the flag are kept apart because com1Path is also used when the option is absent;
// the flag alone tells a device named on the command line from the default.
bool applyCom1(CommandLine& cl, const std::string& path) {
    cl.options.com1Path = path;
    cl.com1Given = true;
    return true;
}
bool applyCom2(CommandLine& cl, const std::string& path) {
    cl.options.com2Path = path;
    cl.com2Given = true;
    return true;
}
// simulatorOptionGiven takes paced == false as proof that this option was used. That holds as long
// as SimOptions starts with paced true; with another default, every run without --simulate would
// be refused.
bool applyNoPacing(CommandLine& cl, const std::string&) {
    cl.options.simOptions.paced = false;
    return true;
}
bool applyTrace(CommandLine& cl, const std::string& path) {
    cl.options.tracePath = path;
    return true;
}
bool applyPrint(CommandLine& cl, const std::string&) { return chooseBatchAction(cl, CommandAction::Print); }
bool applyDetailed(CommandLine& cl, const std::string&) {
    cl.detailed = true;
    return true;
}
bool applyIndex(CommandLine& cl, const std::string&) { return chooseBatchAction(cl, CommandAction::Index); }
bool applyExport(CommandLine& cl, const std::string&) { return chooseBatchAction(cl, CommandAction::Export); }
bool applyImport(CommandLine& cl, const std::string&) { return chooseBatchAction(cl, CommandAction::Import); }
bool applyFleet(CommandLine& cl, const std::string&) { return chooseBatchAction(cl, CommandAction::Fleet); }
// Stored as given, whether it is a file path or a PostgreSQL string. Both the check that --db has
// a fitting action and the choice of the default database go by whether this text is empty.
bool applyDatabase(CommandLine& cl, const std::string& target) {
    cl.fleet.target = target;
    return true;
}
bool applyDryRun(CommandLine& cl, const std::string&) {
    cl.fleet.dryRun = true;
    return true;
}
// The flag, not the text, decides later whether one module's history or the general reports are
// made.
bool applyModule(CommandLine& cl, const std::string& serial) {
    cl.fleet.moduleSerial = serial;
    cl.fleet.moduleGiven = true;
    return true;
}
bool applySummary(CommandLine& cl, const std::string&) { return chooseBatchAction(cl, CommandAction::Summary); }
bool applyReport(CommandLine& cl, const std::string&) { return chooseBatchAction(cl, CommandAction::Report); }

// Each row ties an option's spelling to its value rule and to the function that puts it into
// CommandLine. --simulate takes its value only in the form --simulate=KIND, so in "--simulate
// C12345.HIS" the file name stays an operand. A new option needs its row here, its check in
// checkCombination when it depends on another option, and its lines in usageText.
constexpr Option optionTable[] = {
    {"--help", ValueRule::None, applyHelp, true},
    {"-h", ValueRule::None, applyHelp, true},
    {"--version", ValueRule::None, applyVersion, true},
    {"--list-ports", ValueRule::None, applyListPorts, false},
    {"--com1", ValueRule::Required, applyCom1, false},
    {"--com2", ValueRule::Required, applyCom2, false},
    {"--simulate", ValueRule::InlineOnly, applySimulate, false},
    {"--sim-fault", ValueRule::Required, applySimFault, false},
    {"--sim-no-pacing", ValueRule::None, applyNoPacing, false},
    {"--trace", ValueRule::Required, applyTrace, false},
    {"--print", ValueRule::None, applyPrint, false},
    {"--detailed", ValueRule::None, applyDetailed, false},
    {"--index", ValueRule::None, applyIndex, false},
    {"--export", ValueRule::None, applyExport, false},
    {"--format", ValueRule::Required, applyFormat, false},
    {"--summary", ValueRule::None, applySummary, false},
    {"--report", ValueRule::None, applyReport, false},
    {"--output", ValueRule::Required, applyOutput, false},
    {"--encoding", ValueRule::Required, applyEncoding, false},
    {"--import", ValueRule::None, applyImport, false},
    {"--fleet", ValueRule::None, applyFleet, false},
    {"--db", ValueRule::Required, applyDatabase, false},
    {"--dry-run", ValueRule::None, applyDryRun, false},
    {"--module", ValueRule::Required, applyModule, false},
};

// Works from values that differ from the defaults, as these options leave no flag of their own.
bool simulatorOptionGiven(const SimOptions& sim) { return sim.fault != SimFault::None || !sim.paced; }

// What the options say together, once all are read.
void checkCombination(CommandLine& cl) {
    // The first condition that holds ends the chain, so a command line with several mistakes gets
    // one message. The order matters: resolveFormat sits among the conditions and sets cl.format,
    // which the JSON check further down needs.
    if (!cl.options.simulate && simulatorOptionGiven(cl.options.simOptions)) {
        usageError(cl, "--sim-fault and --sim-no-pacing go with --simulate");
    } else if (cl.detailed && cl.action != CommandAction::Print) {
        usageError(cl, "--detailed goes with --print");
    } else if (!resolveFormat(cl)) {
        // resolveFormat has already stored its message, so nothing is added here.
        return;
    } else if (!cl.outputPath.empty() && cl.action != CommandAction::Report) {
        usageError(cl, "--output goes with --report");
    } else if (!cl.fleet.target.empty() && cl.action != CommandAction::Import && cl.action != CommandAction::Fleet) {
        // --fleet and --import share --db, while --dry-run and --module below belong to one of
        // them each.
        usageError(cl, "--db goes with --import or --fleet");
    } else if (cl.fleet.dryRun && cl.action != CommandAction::Import) {
        usageError(cl, "--dry-run goes with --import");
    } else if (cl.fleet.moduleGiven && cl.action != CommandAction::Fleet) {
        usageError(cl, "--module goes with --fleet");
    } else if (cl.action == CommandAction::Fleet && !cl.operands.empty()) {
        // The condition has made sure there is an operand, so front() is valid. The first one is
        // named to show which word was taken for a file.
        usageError(cl, "--fleet takes no files, not " + cl.operands.front());
    } else if (cl.encoding != OutputEncoding::Locale &&
               (!isBatchAction(cl.action) || cl.action == CommandAction::Report || cl.action == CommandAction::Import ||
                cl.action == CommandAction::Fleet)) {
        // Any encoding but Locale was asked for explicitly. Report, Import and Fleet are batch
        // actions but have no choice of character set, so even "--report --encoding utf-8" is
        // refused.
        usageError(cl, "--encoding goes with --print, --index, --export or --summary");
    } else if (cl.encoding == OutputEncoding::Cp437 && cl.format == ExportFormat::JsonLines) {
        // For "--export --format json --encoding cp437", resolveFormat has set JsonLines and this
        // refuses it. --print and --index take no format and keep the initial Csv, so cp437 passes
        // for them.
        usageError(cl, "JSON is always UTF-8: --encoding cp437 goes with CSV or text");
    } else if (isBatchAction(cl.action) && cl.action != CommandAction::Index && cl.action != CommandAction::Fleet &&
               cl.operands.empty()) {
        // Index is left out because it may go without a folder, and Fleet because it takes no
        // operands; Print, Export, Summary, Report and Import need at least one.
        usageError(cl, std::string(batchOptionName(cl.action)) + " needs at least one download file");
    } else if (cl.action == CommandAction::Index && cl.operands.size() > 1) {
        usageError(cl, "--index takes one folder");
    } else if (cl.action == CommandAction::Run && cl.operands.size() > 1) {
        // operands[1] exists because the size is above one. For "A.HIS B.HIS" the message names
        // B.HIS, the first file that is too many.
        usageError(cl, "only one download file can be shown, not also " + cl.operands[1]);
    } else if (cl.action == CommandAction::Run && !cl.operands.empty()) {
        // Only a plain run hands its operand over to RunOptions; the batch options keep theirs in
        // cl.operands. The argument is not examined here: whether it names a download file is for
        // takeStartArgument to say.
        cl.options.hasStartArgument = true;
        cl.options.startArgument = cl.operands.front();
    }
}

}  // namespace

// Works in two stages: readOptions fills cl option by option, then checkCombination judges the
// whole, which is why the options may come in any order. A failure shows only in the result, so
// the caller has to look for UsageError in action before using anything else.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    std::string error;
    switch (readOptions(optionTable, args, cl, cl.operands, error)) {
    case OptionsRead::Refused:
        // An apply function that refuses has already written its reason into cl.error. An empty
        // text must not replace it.
        if (!error.empty()) usageError(cl, error);
        return cl;
    case OptionsRead::Unknown: usageError(cl, "unknown option " + error); return cl;
    // Leaves without checkCombination, so the options read so far are not judged against each
    // other.
    case OptionsRead::Ended: return cl;
    case OptionsRead::All: break;
    }
    // Reached only when every argument was read. Earlier, a check could refuse an option whose
    // partner had not been read yet.
    checkCombination(cl);
    return cl;
}

// One string literal joined from its lines, so the pointer stays valid for the whole run and
// nobody frees it. The names, defaults and formats are written out by hand and have to follow
// optionTable and FormatNames.
const char* usageText() {
    return "usage: vantolix [OPTION]... [DOWNLOAD-FILE]\n"
           "       vantolix --print [--detailed] FILE...\n"
           "       vantolix --index [FOLDER]\n"
           "       vantolix --export FILE... [--format csv|json]\n"
           "       vantolix --summary FILE... [--format text|json]\n"
           "       vantolix --report FILE... [--output REPORT.html]\n"
           "       vantolix --import [--db TARGET] [--dry-run] PATH...\n"
           "       vantolix --fleet [--db TARGET] [--module SERIAL] [--format text|csv|json|html]\n"
           "\n"
           "Downloads, views, prints and costs the records of Velthar heater control modules.\n"
           "Start it in the folder that should keep its settings (VANTOLIX.CFG).\n"
           "\n"
           "  DOWNLOAD-FILE        show this download file first (C12345.HIS, c12345.err, ...)\n"
           "  --com1 PATH          the device of COM1 (default /dev/ttyS0), e.g. /dev/ttyUSB0;\n"
           "                       remembered for the next runs\n"
           "  --com2 PATH          the device of COM2 (default /dev/ttyS1); remembered too\n"
           "  --simulate[=KIND]    a simulated control module on both ports: 3 (history, the\n"
           "                       default), 2 (error and start files) or old (old error file)\n"
           "  --sim-fault NAME     with --simulate: silent, nak, busy, bad-checksum, bad-crc,\n"
           "                       unplug-after-header, unplug-after-data, stall,\n"
           "                       odd-digits, overlong, lower-case, noise\n"
           "  --sim-no-pacing      with --simulate: answer at once, not at 120 characters a second\n"
           "  --trace FILE         append a trace of every exchange with the module to FILE\n"
           "                       (send it to support; vcm-sim --replay FILE plays it back)\n"
           "  --list-ports         list the serial devices present\n"
           "  -h, --help           this text\n"
           "  --version            the version\n"
           "  --                   end of the options: what follows is a file name\n"
           "\n"
           "Batch use (no terminal needed; the output goes to standard output):\n"
           "  --print FILE...      the printout of each download file, as PRINTOUT.TXT gets it\n"
           "  --detailed           with --print: the detailed layout of history files\n"
           "  --index [FOLDER]     rebuild the index of FOLDER (default: the current folder),\n"
           "                       write its VANTOLIX.IND and print its lines\n"
           "  --export FILE...     the decoded records of each file, one row per record\n"
           "  --format csv|json    with --export: CSV with a header row (default), or JSON Lines\n"
           "  --summary FILE...    what each download says at a glance: errors with their count\n"
           "                       and last hours, events or states, coolant and voltage\n"
           "                       extremes and their charts\n"
           "  --format text|json   with --summary: the summary's printout (default), or one\n"
           "                       JSON object a file\n"
           "  --report FILE...     one HTML page to hand over: each file's summary, charts and\n"
           "                       savings estimate (from VANTOLIX.CFG in the current folder)\n"
           "  --output FILE        with --report: write the page to FILE, not standard output\n"
           "  --encoding cp437|utf-8  the character set of the output of --print, --index and\n"
           "                       --summary's text: by default UTF-8 when the locale's is\n"
           "                       UTF-8, else the files' own bytes (code page 437); --export\n"
           "                       writes UTF-8 unless CSV is asked for in cp437 (JSON and\n"
           "                       the --report page are always UTF-8)\n"
           "  --import PATH...     put download files (or the download files of folders) into\n"
           "                       the fleet database, each once, each whole or not at all\n"
           "  --dry-run            with --import: read and check, tell what would be imported\n"
           "  --fleet              the fleet database's reports: the modules and the errors\n"
           "  --module SERIAL      with --fleet: that module's downloads over time\n"
           "  --format FORMAT      with --fleet: text (default), csv, json or html\n"
           "  --db TARGET          the fleet database: an SQLite file, or a PostgreSQL\n"
           "                       postgresql:// URI or connection string (default:\n"
           "                       $VANTOLIX_DB, else ~/.local/share/vantolix/fleet.sqlite)\n"
           "\n"
           "Environment: VANTOLIX_COM1 and VANTOLIX_COM2 name the devices for one run; the\n"
           "devices given with --com1 and --com2 are kept in $XDG_CONFIG_HOME/vantolix/ports\n"
           "(~/.config/vantolix/ports) once they have opened.\n"
           "\n"
           "The program ends with status 0 after a normal run, 1 when it cannot start, 2\n"
           "after a bad option. Batch options end with 0 when every file was done, 1 when\n"
           "one could not be; --import and --fleet with 2 when the fleet database cannot be\n"
           "opened or reached.\n";
}

// Ends with a line break so it can be printed as it is; programVersion in the fleet commands
// strips it.
const char* versionText() { return "VANTOLIX 6.00d\n"; }

// Takes the argument apart from the right: for "data/c12345.his" the slash is at 4 and the name
// starts at 5, the full stop is at 6 within the name, so the folder is "data/", the base name
// "c12345" and the extension "his". The file itself is not opened or looked for. On false,
// fileKind keeps its old value.
bool takeStartArgument(ViewerState& view, const std::string& argument, std::string& problem) {
    view.lastFileName.clear();
    view.folder.clear();
    std::size_t slash = argument.rfind('/');
    std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = argument.substr(nameAt);
    // Searched in the name alone, so a full stop in a folder's name is not taken for the start of
    // an extension. The last one counts: "A.B.HIS" has the base name "A.B".
    std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    const FileKind kind = fileKindOfExtension(extension);
    if (kind == FileKind::None) {
        problem = "it is not a download file: its name must end in .ERR, .STR, .HIS or .OLD";
        return false;
    }
    // This is an argument such as ".HIS": the extension is viewable, but nothing stands before it.
    if (dot == 0) {
        problem = "it has no name before its extension";
        return false;
    }
    // The position of the full stop is also the length of the base name. It is compared before the
    // assignment below, because lastFileName holds no more than its capacity.
    if (dot > view.lastFileName.capacity()) {
        problem = "its name is longer than " + std::to_string(view.lastFileName.capacity()) +
                  " characters before the extension";
        return false;
    }
    view.lastFileName = name.substr(0, dot);
    view.fileKind = kind;
    // The slash stays at the end, so the folder can be put directly before a file name; a file in
    // the root gives "/".
    view.folder = argument.substr(0, nameAt);
    return true;
}
