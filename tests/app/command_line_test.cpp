// Options and the download file argument.
#include <gtest/gtest.h>

#include <memory>

#include "app/command_line.h"

namespace {

TEST(CommandLine, OptionsAndArgument) {
    CommandLine cl = parseCommandLine({"--com1", "/tmp/vcm", "--com2=/dev/ttyUSB0", "--simulate=2", "C12345.his"});
    EXPECT_EQ(cl.action, CommandAction::Run);
    EXPECT_EQ(cl.options.com1Path, "/tmp/vcm");
    EXPECT_EQ(cl.options.com2Path, "/dev/ttyUSB0");
    EXPECT_TRUE(cl.options.simulate);
    EXPECT_EQ(cl.options.simOptions.kind, 2);
    EXPECT_TRUE(cl.options.hasStartArgument);
    EXPECT_EQ(cl.options.startArgument, "C12345.his");
}

TEST(CommandLine, DefaultsAndActions) {
    CommandLine plain = parseCommandLine({});
    EXPECT_EQ(plain.options.com1Path, "/dev/ttyS0");
    EXPECT_EQ(plain.options.com2Path, "/dev/ttyS1");
    EXPECT_FALSE(plain.options.simulate);
    EXPECT_EQ(parseCommandLine({"--simulate"}).options.simOptions.kind, 3);
    EXPECT_TRUE(parseCommandLine({"--simulate"}).options.simOptions.paced);
    EXPECT_FALSE(parseCommandLine({"--simulate", "--sim-no-pacing"}).options.simOptions.paced);
    EXPECT_EQ(parseCommandLine({"--simulate", "--sim-fault", "bad-crc"}).options.simOptions.fault, SimFault::BadCrc);
    EXPECT_EQ(parseCommandLine({"--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(parseCommandLine({"--version"}).action, CommandAction::ShowVersion);
    EXPECT_EQ(parseCommandLine({"--list-ports"}).action, CommandAction::ListPorts);
    EXPECT_STREQ(versionText(), "VANTOLIX 6.00d\n");
}

TEST(CommandLine, BadOptionsAreUsageErrors) {
    for (const char* bad : {"--bogus", "-x", "--simulate=4"}) {
        CommandLine cl = parseCommandLine({bad});
        EXPECT_EQ(cl.action, CommandAction::UsageError) << bad;
        EXPECT_FALSE(cl.error.empty()) << bad;
    }
    EXPECT_EQ(parseCommandLine({"--com1"}).action, CommandAction::UsageError);
    // Simulator settings without the simulator would be ignored without a word.
    EXPECT_EQ(parseCommandLine({"--sim-fault", "stall"}).action, CommandAction::UsageError);
    EXPECT_EQ(parseCommandLine({"--sim-no-pacing"}).action, CommandAction::UsageError);
}

TEST(CommandLine, StartArgumentNamesAViewableDownloadFile) {
    struct Case {
        std::string argument;
        bool matches;
        std::string baseName;
        char kindLetter;
    };
    const std::string longBase(75, 'C');
    const Case cases[] = {
        {"C12345.err", true, "C12345", 'E'},
        {"c12345.Str", true, "c12345", 'S'},
        {"C12345.his", true, "C12345", 'H'},
        {"c9.old", true, "c9", 'O'},
        {longBase + ".ERR", true, longBase, 'E'},        // 79 characters still fit
        {longBase + "X.ERR", false, "", 0},             // 80 do not
        {"C12345.SML", false, "", 0},
        {"C12345.TST", false, "", 0},
        {"C12345", false, "", 0},
        {"C12345.ERR.BAK", false, "", 0},               // the extension runs from the first "."
        {"C12345.", false, "", 0},
    };
    for (const Case& c : cases) {
        auto ps = std::make_unique<ProgramState>();
        ps->lastFileName = "PREVIOUS";
        EXPECT_EQ(takeStartArgument(*ps, c.argument), c.matches) << c.argument;
        EXPECT_EQ(ps->lastFileName.str(), c.baseName) << c.argument;
        EXPECT_EQ(ps->fileKindLetter, c.kindLetter) << c.argument;
    }
}

}  // namespace
