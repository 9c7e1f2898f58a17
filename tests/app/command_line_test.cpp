// Options and the download file argument.
#include <gtest/gtest.h>

#include <memory>

#include "app/command_line.h"
#include "frame/program_state.h"

namespace {

// Pins down how parseCommandLine turns a list of arguments into a CommandLine, and how
// takeStartArgument splits a file argument into folder, base name and kind. The arguments are
// passed without a program name, and the tests read back the action, the options, the operands and
// the error text. A plain run takes one file as its start argument, while the batch actions gather
// theirs in operands. The tables of usage errors compare whole messages, so a reworded message has
// to be changed here as well.
TEST(CommandLine, OptionsAndArgument) {
    CommandLine cl = parseCommandLine({"--com1", "/tmp/vcm", "--com2=/dev/ttyUSB0", "--simulate=2", "C12345.his"});
    EXPECT_EQ(cl.action, CommandAction::Run);
    EXPECT_EQ(cl.options.com1Path, "/tmp/vcm");
    EXPECT_EQ(cl.options.com2Path, "/dev/ttyUSB0");
    EXPECT_TRUE(cl.options.simulate);
    // The number after "=" becomes the kind, 2 here. A bare --simulate gives 3, and --simulate=4
    // is refused, as the tests below show.
    EXPECT_EQ(cl.options.simOptions.kind, 2);
    EXPECT_TRUE(cl.options.hasStartArgument);
    EXPECT_EQ(cl.options.startArgument, "C12345.his");
}

TEST(CommandLine, DefaultsAndActions) {
    // An empty list is valid input: both port paths then hold their defaults and the simulator is
    // off.
    CommandLine plain = parseCommandLine({});
    EXPECT_EQ(plain.options.com1Path, "/dev/ttyS0");
    EXPECT_EQ(plain.options.com2Path, "/dev/ttyS1");
    EXPECT_FALSE(plain.options.simulate);
    EXPECT_EQ(parseCommandLine({"--simulate"}).options.simOptions.kind, 3);
    EXPECT_TRUE(parseCommandLine({"--simulate"}).options.simOptions.paced);
    // Pacing is on as soon as the simulator is chosen, so the option exists to turn it off and has
    // no counterpart that turns it on here.
    EXPECT_FALSE(parseCommandLine({"--simulate", "--sim-no-pacing"}).options.simOptions.paced);
    EXPECT_EQ(parseCommandLine({"--simulate", "--sim-fault", "bad-crc"}).options.simOptions.fault, SimFault::BadCrc);
    EXPECT_EQ(parseCommandLine({"--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(parseCommandLine({"--version"}).action, CommandAction::ShowVersion);
    EXPECT_EQ(parseCommandLine({"--list-ports"}).action, CommandAction::ListPorts);
    // EXPECT_STREQ compares the characters, not the pointers. The line end belongs to the text, so
    // a caller that prints it needs to add none.
    EXPECT_STREQ(versionText(), "VANTOLIX 6.00d\n");
}

TEST(CommandLine, BadOptionsAreUsageErrors) {
    // Three kinds of mistake: an unknown long option, an unknown short one, and a known option
    // whose value is out of range.
    for (const char* bad : {"--bogus", "-x", "--simulate=4"}) {
        CommandLine cl = parseCommandLine({bad});
        EXPECT_EQ(cl.action, CommandAction::UsageError) << bad;
        // Here it is enough that some message is given; the exact wording is compared in the
        // tables further down. Streaming the argument names the failing round of the loop.
        EXPECT_FALSE(cl.error.empty()) << bad;
    }
    // As the last argument, --com1 has nothing after it to take as its value.
    EXPECT_EQ(parseCommandLine({"--com1"}).action, CommandAction::UsageError);
    // Simulator settings without the simulator would be ignored without a word.
    EXPECT_EQ(parseCommandLine({"--sim-fault", "stall"}).action, CommandAction::UsageError);
    EXPECT_EQ(parseCommandLine({"--sim-no-pacing"}).action, CommandAction::UsageError);
    // A second file (a shell pattern that matched several) would be dropped without a word.
    CommandLine two = parseCommandLine({"C1.HIS", "C2.HIS"});
    EXPECT_EQ(two.action, CommandAction::UsageError);
    // The message has to name the file that was one too many, C2.HIS, and not merely say that
    // there were two.
    EXPECT_NE(two.error.find("C2.HIS"), std::string::npos) << two.error;
}

// The argument is cut after its last slash and the rest at its last dot. "../data/c12345.err"
// gives the folder "../data/", the base "c12345" and FileKind::Error. The letter case of the
// extension does not matter, but that of the base is kept as written.
TEST(CommandLine, StartArgumentNamesAViewableDownloadFile) {
    struct Case {
        std::string argument;
        // The expected return value. A refused row also expects an empty base name, FileKind::None
        // and an empty folder, so the same checks serve both outcomes.
        bool matches;
        std::string baseName;
        FileKind kind;
        std::string folder;   // what is written before the name
        std::string problem;  // part of the reason told for an argument that is refused
    };
    const std::string longBase(79, 'C');
    // With its two slashes the folder has 202 characters, far more than the 79 a base may have.
    // The row that uses it would fail if the folder were counted towards that limit.
    const std::string longFolder = "/" + std::string(200, 'd') + "/";
    const Case cases[] = {
        {"C12345.err", true, "C12345", FileKind::Error, "", ""},
        {"c12345.Str", true, "c12345", FileKind::Start, "", ""},
        {"C12345.his", true, "C12345", FileKind::History, "", ""},
        {"c9.old", true, "c9", FileKind::OldError, "", ""},
        {longBase + ".ERR", true, longBase, FileKind::Error, "", ""},  // a base of 79 characters still fits
        {longBase + "X.ERR", false, "", FileKind::None, "", "longer than 79 characters"},  // 80 do not
        {"./C12345.HIS", true, "C12345", FileKind::History, "./", ""},
        {"../data/c12345.err", true, "c12345", FileKind::Error, "../data/", ""},
        {"/home/j.smith/C12345.HIS", true, "C12345", FileKind::History, "/home/j.smith/", ""},  // a dot in the folder
        {longFolder + "C1.OLD", true, "C1", FileKind::OldError, longFolder, ""},  // only the name has a limit
        {"C12345.BAK.ERR", true, "C12345.BAK", FileKind::Error, "", ""},          // the base runs to the last "."
        {"C12345.ERR.BAK", false, "", FileKind::None, "", ".ERR, .STR, .HIS or .OLD"},
        {"C12345.SML", false, "", FileKind::None, "", ".ERR, .STR, .HIS or .OLD"},
        {"C12345.TST", false, "", FileKind::None, "", ".ERR, .STR, .HIS or .OLD"},
        {"C12345", false, "", FileKind::None, "", ".ERR, .STR, .HIS or .OLD"},
        {"data.v2/C12345", false, "", FileKind::None, "",
         ".ERR, .STR, .HIS or .OLD"},  // a dot in the folder is no extension
        {"C12345.", false, "", FileKind::None, "", ".ERR, .STR, .HIS or .OLD"},
        {"../data/.HIS", false, "", FileKind::None, "", "no name before its extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        auto ps = std::make_unique<ProgramState>();
        // A name left from an earlier file. Refused rows expect "" afterwards, so a refusal has to
        // clear the old name; otherwise the view would keep a name that does not belong to the
        // argument.
        ps->view.lastFileName = "PREVIOUS";
        std::string problem;
        EXPECT_EQ(takeStartArgument((*ps).view, c.argument, problem), c.matches);
        EXPECT_EQ(ps->view.lastFileName.str(), c.baseName);
        EXPECT_EQ(ps->view.fileKind, c.kind);
        EXPECT_EQ(ps->view.folder, c.folder);
        // An accepted argument must leave the reason empty. For a refused one a part of the text
        // is looked for, which leaves the rest of the wording free.
        if (c.matches) EXPECT_EQ(problem, "");
        else EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

}  // namespace

namespace {

TEST(CommandLine, DoubleDashEndsTheOptions) {
    // After "--" the text "--help" is a file name, so the action stays Run and no help is asked
    // for. The --simulate before it still counts as an option.
    CommandLine cl = parseCommandLine({"--simulate", "--", "--help"});
    EXPECT_EQ(cl.action, CommandAction::Run);
    EXPECT_TRUE(cl.options.simulate);
    EXPECT_EQ(cl.options.startArgument, "--help");
    // "-C1.HIS" begins with a dash and would be read as an option without the "--" before it. Both
    // names reach the operands in the order given.
    CommandLine files = parseCommandLine({"--print", "--", "-C1.HIS", "C2.ERR"});
    EXPECT_EQ(files.action, CommandAction::Print);
    EXPECT_EQ(files.operands, (std::vector<std::string>{"-C1.HIS", "C2.ERR"}));
}

TEST(CommandLine, TraceTakesItsFileEitherWay) {
    EXPECT_EQ(parseCommandLine({"--trace", "vcm.trace", "C1.HIS"}).options.tracePath, "vcm.trace");
    // The "=" form takes the rest of the argument as it stands, blank included, because the shell
    // has already settled where the argument ends.
    CommandLine cl = parseCommandLine({"--trace=/tmp/a b.trace"});
    EXPECT_EQ(cl.action, CommandAction::Run);
    EXPECT_EQ(cl.options.tracePath, "/tmp/a b.trace");
}

TEST(CommandLine, AValueThatLooksLikeAnOptionIsAUsageError) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // An argument that begins with a dash is not taken as the value of the option before it.
    // Otherwise "--com1 --simulate" would set a port path of "--simulate" and quietly drop the
    // simulator. An empty value after "=" gives the same message as a value that is absent.
    const Case cases[] = {
        {{"--com1", "--simulate"}, "--com1 needs a value, not the option --simulate"},
        {{"--com2", "-x"}, "--com2 needs a value, not the option -x"},
        {{"--sim-fault", "--sim-no-pacing", "--simulate"}, "--sim-fault needs a value, not the option --sim-no-pacing"},
        {{"--export", "C1.HIS", "--format", "--detailed"}, "--format needs a value, not the option --detailed"},
        {{"--com1="}, "--com1 needs a value"},
        {{"--com1"}, "--com1 needs a value"},
        {{"--trace="}, "--trace needs a value"},
        {{"--trace", "--com1", "/tmp/vcm"}, "--trace needs a value, not the option --com1"},
    };
    for (const Case& c : cases) {
        CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, CommandAction::UsageError) << c.args[0];
        EXPECT_EQ(cl.error, c.error);
    }
    // Given with "=", a value may begin with a dash; the option's value is never an operand.
    CommandLine inlineValue = parseCommandLine({"--com1=-odd-name", "C1.HIS"});
    EXPECT_EQ(inlineValue.options.com1Path, "-odd-name");
    // The paths have defaults, so their text alone cannot tell whether a port was named by the
    // user. These two flags can: the first is set here and the second is not.
    EXPECT_TRUE(inlineValue.com1Given);
    EXPECT_FALSE(inlineValue.com2Given);
    EXPECT_EQ(inlineValue.options.startArgument, "C1.HIS");
}

TEST(CommandLine, BatchOptions) {
    // Options may stand between the files. --detailed is taken out and the two names keep their
    // order.
    CommandLine print = parseCommandLine({"--print", "C1.HIS", "--detailed", "c2.err"});
    EXPECT_EQ(print.action, CommandAction::Print);
    EXPECT_TRUE(print.detailed);
    EXPECT_EQ(print.operands, (std::vector<std::string>{"C1.HIS", "c2.err"}));
    // The files of a batch action go to operands; the start argument belongs to a plain run and
    // stays unset.
    EXPECT_FALSE(print.options.hasStartArgument);

    // Unlike --print and --export, --index is accepted without an operand, and the empty list is
    // passed on as it is.
    CommandLine index = parseCommandLine({"--index"});
    EXPECT_EQ(index.action, CommandAction::Index);
    EXPECT_TRUE(index.operands.empty());
    EXPECT_EQ(parseCommandLine({"--index", "/srv/fleet"}).operands, (std::vector<std::string>{"/srv/fleet"}));

    CommandLine csv = parseCommandLine({"--export", "C1.HIS"});
    EXPECT_EQ(csv.action, CommandAction::Export);
    // The default format depends on the action: CSV for --export, but text for --fleet and
    // --summary below.
    EXPECT_EQ(csv.format, ExportFormat::Csv);
    EXPECT_EQ(parseCommandLine({"--export", "C1.HIS", "--format=json"}).format, ExportFormat::JsonLines);
    // --format may come before the action it belongs to, so whether the two fit can be judged only
    // once the action is known.
    EXPECT_EQ(parseCommandLine({"--format", "json", "--export", "C1.HIS"}).format, ExportFormat::JsonLines);

    CommandLine import =
        parseCommandLine({"--import", "--db", "postgresql://depot/fleet", "--dry-run", "dl", "C1.HIS"});
    EXPECT_EQ(import.action, CommandAction::Import);
    EXPECT_EQ(import.fleet.target, "postgresql://depot/fleet");
    EXPECT_TRUE(import.fleet.dryRun);
    EXPECT_EQ(import.operands, (std::vector<std::string>{"dl", "C1.HIS"}));
    CommandLine fleet = parseCommandLine({"--fleet"});
    EXPECT_EQ(fleet.action, CommandAction::Fleet);
    EXPECT_EQ(fleet.format, ExportFormat::Text);
    // Without --db the target stays empty and this is no usage error, so the code that uses it has
    // to deal with an empty target.
    EXPECT_TRUE(fleet.fleet.target.empty());
    CommandLine module = parseCommandLine({"--fleet", "--module=C12345", "--format", "html", "--db=f.sqlite"});
    EXPECT_EQ(module.format, ExportFormat::Html);
    EXPECT_TRUE(module.fleet.moduleGiven);
    EXPECT_EQ(module.fleet.moduleSerial, "C12345");
    EXPECT_EQ(module.fleet.target, "f.sqlite");
    EXPECT_EQ(parseCommandLine({"--fleet", "--format", "csv"}).format, ExportFormat::Csv);

    CommandLine summary = parseCommandLine({"--summary", "C1.HIS", "C2.ERR"});
    EXPECT_EQ(summary.action, CommandAction::Summary);
    EXPECT_EQ(summary.format, ExportFormat::Text);
    EXPECT_EQ(summary.operands, (std::vector<std::string>{"C1.HIS", "C2.ERR"}));
    EXPECT_EQ(parseCommandLine({"--format=json", "--summary", "C1.HIS"}).format, ExportFormat::JsonLines);
    CommandLine report = parseCommandLine({"--report", "C1.HIS", "--output", "fleet.html"});
    EXPECT_EQ(report.action, CommandAction::Report);
    EXPECT_EQ(report.outputPath, "fleet.html");
    // No --output leaves the path empty instead of filling in a file name.
    EXPECT_TRUE(parseCommandLine({"--report", "C1.HIS"}).outputPath.empty());

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // Rows for missing or surplus operands, two actions at once, options given with the wrong
    // action, and values that do not fit. The same value can be right for one action and wrong for
    // another: "text" is taken by --summary and --fleet but refused by --export.
    const Bad bad[] = {
        {{"--print"}, "--print needs at least one download file"},
        {{"--export"}, "--export needs at least one download file"},
        {{"--index", "a", "b"}, "--index takes one folder"},
        {{"--print", "C1.HIS", "--export"}, "--print and --export cannot be combined"},
        {{"--detailed", "C1.HIS"}, "--detailed goes with --print"},
        {{"--format", "csv", "C1.HIS"}, "--format goes with --export, --summary or --fleet"},
        {{"--export", "C1.HIS", "--format", "xml"}, "--format takes csv or json"},
        {{"--export", "C1.HIS", "--format", "text"}, "--format takes csv or json"},
        {{"--summary", "C1.HIS", "--format", "csv"}, "--format with --summary takes text or json"},
        {{"--summary"}, "--summary needs at least one download file"},
        {{"--report"}, "--report needs at least one download file"},
        {{"--summary", "C1.HIS", "--report"}, "--summary and --report cannot be combined"},
        {{"--summary", "C1.HIS", "--output", "r.html"}, "--output goes with --report"},
        {{"--report", "C1.HIS", "--encoding", "cp437"}, "--encoding goes with --print, --index, --export or --summary"},
        {{"--summary", "C1.HIS", "--format", "json", "--encoding", "cp437"},
         "JSON is always UTF-8: --encoding cp437 goes with CSV or text"},
        {{"--import"}, "--import needs at least one download file"},
        {{"--import", "a", "--fleet"}, "--import and --fleet cannot be combined"},
        {{"--fleet", "C1.HIS"}, "--fleet takes no files, not C1.HIS"},
        {{"--export", "C1.HIS", "--db", "x.sqlite"}, "--db goes with --import or --fleet"},
        {{"--fleet", "--dry-run"}, "--dry-run goes with --import"},
        {{"--import", "a", "--module", "C1"}, "--module goes with --fleet"},
        {{"--fleet", "--format", "xml"}, "--format with --fleet takes text, csv, json or html"},
        {{"--fleet", "--encoding", "utf-8"}, "--encoding goes with --print, --index, --export or --summary"},
        {{"--fleet", "--db"}, "--db needs a value"},
    };
    for (const Bad& b : bad) {
        CommandLine cl = parseCommandLine(b.args);
        EXPECT_EQ(cl.action, CommandAction::UsageError) << b.error;
        // The whole message is compared, since it has to tell the user which action the option
        // goes with.
        EXPECT_EQ(cl.error, b.error);
    }
}

}  // namespace
