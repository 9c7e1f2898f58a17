// The devices behind COM1 and COM2 remembered per user: where the file lives, its bytes,
// the order of command line, environment, file and default, and a file that cannot be
// written. Every case works in a temporary folder, never in the user's own ~/.config.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "config/remembered_ports.h"
#include "tests/support/test_support.h"

namespace {

TEST(RememberedPorts, TheFileLivesUnderXdgConfigHomeOrHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/cfg", "/home/j", "/x/cfg/vantolix/ports"},
        {nullptr, "/home/j", "/home/j/.config/vantolix/ports"},
        {"", "/home/j", "/home/j/.config/vantolix/ports"},
        {"relative/cfg", "/home/j", "/home/j/.config/vantolix/ports"},  // not absolute: ignored
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        PortEnvironment env;
        env.xdgConfigHome = c.xdg;
        env.home = c.home;
        EXPECT_EQ(portsFilePath(env), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

struct PortsFolder : ::testing::Test {
    TempFolder folder;
    PortEnvironment env;
    std::string configHome = folder.path + "/cfg";
    std::string file = configHome + "/vantolix/ports";
    void SetUp() override {
        env.xdgConfigHome = configHome.c_str();
        env.home = "/nonexistent-home";
    }
    // A run with these devices given, each of which then opens.
    RunOptions settle(const std::string& com1, const std::string& com2, std::string& warning) {
        RunOptions options;
        if (!com1.empty()) options.com1Path = com1;
        if (!com2.empty()) options.com2Path = com2;
        PortMemory memory;
        settlePortPaths(options, !com1.empty(), !com2.empty(), env, memory);
        rememberOpenedDevice(memory, 1, options.com1Path);
        rememberOpenedDevice(memory, 2, options.com2Path);
        warning = memory.warning;
        return options;
    }
};

TEST_F(PortsFolder, GivenDevicesAreRememberedAsTwoLinesAndUsedByTheNextRun) {
    std::string warning;
    RunOptions first = settle("/dev/serial/by-id/usb-FTDI_A", "", warning);
    EXPECT_EQ(first.com1Path, "/dev/serial/by-id/usb-FTDI_A");
    EXPECT_EQ(first.com2Path, "/dev/ttyS1");
    EXPECT_EQ(warning, "");
    EXPECT_EQ(readFileBytes(file), "/dev/serial/by-id/usb-FTDI_A\n\n");

    RunOptions second = settle("", "/dev/ttyUSB1", warning);  // COM1's device stays remembered
    EXPECT_EQ(second.com1Path, "/dev/serial/by-id/usb-FTDI_A");
    EXPECT_EQ(second.com2Path, "/dev/ttyUSB1");
    EXPECT_EQ(readFileBytes(file), "/dev/serial/by-id/usb-FTDI_A\n/dev/ttyUSB1\n");

    RunOptions third = settle("", "", warning);
    EXPECT_EQ(third.com1Path, "/dev/serial/by-id/usb-FTDI_A");
    EXPECT_EQ(third.com2Path, "/dev/ttyUSB1");
    // No temporary file of the atomic writer is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(configHome + "/vantolix")) entries += e.exists();
    EXPECT_EQ(entries, 1);
}

TEST_F(PortsFolder, TheEnvironmentOverridesTheFileForOneRunAndTheCommandLineOverridesBoth) {
    std::string warning;
    settle("/dev/ttyUSB0", "/dev/ttyUSB1", warning);
    const std::string before = readFileBytes(file);

    env.com1 = "/tmp/vcm-env";
    RunOptions fromEnvironment = settle("", "", warning);
    EXPECT_EQ(fromEnvironment.com1Path, "/tmp/vcm-env");
    EXPECT_EQ(fromEnvironment.com2Path, "/dev/ttyUSB1");
    EXPECT_EQ(readFileBytes(file), before);  // the environment is never written

    env.com2 = "/tmp/vcm-env2";
    RunOptions fromCommandLine = settle("/dev/ttyACM0", "", warning);
    EXPECT_EQ(fromCommandLine.com1Path, "/dev/ttyACM0");
    EXPECT_EQ(fromCommandLine.com2Path, "/tmp/vcm-env2");
    EXPECT_EQ(readFileBytes(file), "/dev/ttyACM0\n/dev/ttyUSB1\n");
}

TEST_F(PortsFolder, WithoutAFileTheDefaultsHold) {
    std::string warning;
    RunOptions options = settle("", "", warning);
    EXPECT_EQ(options.com1Path, "/dev/ttyS0");
    EXPECT_EQ(options.com2Path, "/dev/ttyS1");
    EXPECT_FALSE(std::filesystem::exists(file));  // nothing given, nothing written
}

TEST_F(PortsFolder, AFileThatCannotBeWrittenIsToldAndTheOldOneStays) {
    std::string warning;
    settle("/dev/ttyUSB0", "", warning);
    const std::string before = readFileBytes(file);
    {
        FileSizeLimit full(4);  // a full disk
        RunOptions options = settle("/dev/serial/by-id/usb-long-name", "", warning);
        EXPECT_EQ(options.com1Path, "/dev/serial/by-id/usb-long-name");  // the run still uses it
    }
    EXPECT_NE(warning.find("could not be remembered in " + file), std::string::npos) << warning;
    EXPECT_EQ(readFileBytes(file), before);

    // A ports folder that is a file: the folders cannot be made (fails for root too).
    std::string blocked = folder.path + "/blocked";
    writeFileBytes(blocked, "");
    std::string blockedHome = blocked + "/cfg";
    env.xdgConfigHome = blockedHome.c_str();
    warning.clear();
    settle("/dev/ttyUSB0", "", warning);
    EXPECT_NE(warning.find("could not be remembered"), std::string::npos) << warning;
}

TEST_F(PortsFolder, OnlyADeviceThatOpenedIsRemembered) {
    std::string warning;
    settle("/dev/ttyUSB0", "", warning);
    const std::string before = readFileBytes(file);
    RunOptions options;
    options.com1Path = "/dev/ttyUBS0";  // a typing error: it never opens
    PortMemory memory;
    settlePortPaths(options, true, false, env, memory);
    EXPECT_EQ(options.com1Path, "/dev/ttyUBS0");                   // used for the run all the same
    EXPECT_TRUE(rememberOpenedDevice(memory, 2, "/dev/ttyUBS0"));  // another COM number: nothing
    EXPECT_EQ(readFileBytes(file), before);
    // Opened under the same name later in the run: kept then, once.
    EXPECT_TRUE(rememberOpenedDevice(memory, 1, "/dev/ttyUBS0"));
    EXPECT_EQ(readFileBytes(file), "/dev/ttyUBS0\n\n");
    EXPECT_EQ(memory.pending[0], "");
}

// A ports file that is there but is no file of ours: told with its path and why, the
// defaults used, and the file never replaced.
TEST_F(PortsFolder, AFileThatCannotBeReadIsToldAndLeftAsItIs) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p + "/inner"); },
         "it is not a plain file"},
        {"a FIFO, which would block an open", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "it is not a plain file"},
        {"too large", [](const std::string& p) { writeFileBytes(p, std::string(20000, 'x')); },
         "20000 bytes: larger than a ports file can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(configHome);
        std::filesystem::create_directories(configHome + "/vantolix");
        c.make(file);
        const auto before = std::filesystem::status(file).type();
        RunOptions options;
        options.com1Path = "/dev/ttyUSB0";
        PortMemory memory;
        settlePortPaths(options, true, false, env, memory);
        EXPECT_EQ(memory.readProblem, file + " (" + c.reason + ")");
        EXPECT_EQ(options.com2Path, "/dev/ttyS1");
        EXPECT_FALSE(rememberOpenedDevice(memory, 1, "/dev/ttyUSB0"));
        EXPECT_NE(memory.warning.find("was not remembered: the ports file " + file), std::string::npos)
            << memory.warning;
        EXPECT_EQ(std::filesystem::status(file).type(), before);
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(file), 20000u);
        }
    }
}

// Temporary files of the ports file that a killed run left are swept at the next start;
// one a running program is writing (it holds the lock) and files of other names stay.
TEST_F(PortsFolder, AbandonedTemporaryFilesOfThePortsFileAreSwept) {
    const std::string portsFolder = configHome + "/vantolix";
    std::filesystem::create_directories(portsFolder);
    writeFileBytes(portsFolder + "/.ports.Ab12Cd", "/dev/ttyUSB9\n");
    writeFileBytes(portsFolder + "/.ports.Zz98Yx", "/dev/ttyUSB8\n");
    writeFileBytes(portsFolder + "/.notes.Ab12Cd", "kept");
    writeFileBytes(portsFolder + "/.ports.bak", "kept");
    int held = open((portsFolder + "/.ports.Zz98Yx").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);  // another run is writing this one
    RunOptions options;
    PortMemory memory;
    settlePortPaths(options, false, false, env, memory);
    close(held);
    EXPECT_FALSE(std::filesystem::exists(portsFolder + "/.ports.Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(portsFolder + "/.ports.Zz98Yx"));
    EXPECT_TRUE(std::filesystem::exists(portsFolder + "/.notes.Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(portsFolder + "/.ports.bak"));
}

}  // namespace
