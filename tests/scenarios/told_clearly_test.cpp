// Failures told in the right words, checked where the user stands: the screen at the
// next key wait and the files on disk. A port that cannot be opened, a link lost or a
// download stopped by the user, and a download file named on the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/download_flow.h"
#include "app/lifecycle.h"
#include "tests/support/key_wait_screens.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t Second = 1000000;
constexpr const char* Dialogue = DownloadDialogueKeys;
constexpr const char* ComPrompt = " Enter COM Port [1,2]: <";
constexpr const char* MainPrompt = " Download a new file or view an existing file [D/V]? <V> ";

int countOf(const std::string& screen, const std::string& text) {
    int n = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
    return n;
}

std::string crlf(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    return bytes;
}

std::string historyFile(const std::string& owner) {
    return crlf({owner, "12/05/2006", "H-778", "C12345",
                 "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C",
                 " , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.25"});
}

std::string errorFile(const std::string& owner) {
    return crlf({owner, "05/11/2006", "", "C12345", "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0",
                 " , , ,2.589,3,1,87,-22.2,-0.2,24.0"});
}

// A started program with a simulated module of `kind` on both ports.
std::unique_ptr<TestRig> startedWithModule(int kind, SimFault fault, bool paced) {
    auto rig = makeTestRig();
    attachSimulatedModule(*rig, kind, fault, paced);
    startUp(rig->ps());
    return rig;
}

// A device that cannot be opened makes the COM port question come again after its box,
// before anything else of the dialogue is asked; Esc then ends the download.
TEST(PortThatCannotBeOpened, TheComPortQuestionIsAskedAgain) {
    struct Case {
        const char* answer;
        const char* askedAgain;
    };
    const Case cases[] = {
        {"\r", " Enter COM Port [1,2]: <1> "},  // Enter tries the configured port again
        {"2", " Enter COM Port [1,2]: <2> "},   // the other port is missing too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        KeyWaitScreens seen;
        seen.attach(ps.console);
        ps.options.simulate = false;
        ps.options.com1Path = folder.path + "/no-com1";
        ps.options.com2Path = folder.path + "/no-com2";
        startUp(ps);  // tells the device, takes no key
        typeText(rig->terminal, "d");
        typeText(rig->terminal, c.answer);
        typeText(rig->terminal, "\r");     // the box of this open
        typeText(rig->terminal, "\x1by");  // Esc at the question, Y at the abort
        typeText(rig->terminal, "y");      // the exit question
        runMainProgram(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
        // The key wait after the box: the question again, nothing of the dialogue.
        std::string again;
        for (const std::string& s : seen.screens)
            if (countOf(s, ComPrompt) == 2) again = s;
        ASSERT_FALSE(again.empty());
        EXPECT_NE(again.find(c.askedAgain), std::string::npos) << again;
        EXPECT_EQ(again.find("Install serial cable"), std::string::npos) << again;
        EXPECT_FALSE(seen.anyShowing("Enter location you wish to download data to"));
        EXPECT_FALSE(seen.anyShowing("Enter VCM Serial Number"));
        EXPECT_FALSE(seen.anyShowing("CONNECTION NOT ESTABLISHED"));
        EXPECT_FALSE(fs::exists("C12345.HIS"));
        // At start-up the absent device is on the status line, and no box came first.
        const std::string main = seen.firstShowing(" Download a new file or view an existing file [D/V]? <V>");
        EXPECT_NE(main.find("COM1 not ready: no such device (" + folder.path + "/no-com1)"), std::string::npos) << main;
        EXPECT_EQ(seen.screens.front(), main);
        shutDown(ps);
    }
}

// The absent device on the status line at the main prompt: its whole path when it
// fits, else its name, else the end of its name, and always the closing parenthesis
// within the line.
TEST(PortThatCannotBeOpened, TheStatusLineNamesTheDeviceWithinItsWidth) {
    const std::string byId = "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"ttyUSB0", "ttyUSB0)"},
        {std::string(30, 'd') + "/usb-FTDI_A1-if00-port0", "(.../usb-FTDI_A1-if00-port0)"},
        {"by-id/" + byId + "-with-a-longer-tail", "(...ART_A10K1234-if00-port0-with-a-longer-tail)"},
        {std::string(120, 'n'), std::string(20, 'n') + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directories(folder.path + "/" + c.name.substr(0, c.name.rfind('/') + 1));
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        KeyWaitScreens seen;
        seen.attach(ps.console);
        ps.options.simulate = false;
        ps.options.com1Path = folder.path + "/" + c.name;
        startUp(ps);
        typeText(rig->terminal, "\x1b");  // Esc at the main prompt ends the run
        runMainProgram(ps);
        const std::vector<std::string> rows =
            screenRows(seen.firstShowing(" Download a new file or view an existing file [D/V]? <V>"));
        ASSERT_EQ(rows.size(), 25u);
        const std::string& status = rows[24];
        EXPECT_EQ(status.rfind(" COM1 not ready: no such device (", 0), 0u) << status;
        EXPECT_LE(status.size(), 79u) << status;
        EXPECT_EQ(status.back(), ')') << status;
        EXPECT_NE(status.find(c.shown), std::string::npos) << status;
        shutDown(ps);
    }
}

// A download cut short says why at the key wait of its notice: the link error with its
// advice when the module went silent, the user's own stop after Esc. Nothing is written
// and an older file of the same module keeps its bytes.
TEST(DownloadCutShort, TheNoticeTellsTheCause) {
    struct Case {
        const char* what;
        SimFault fault;
        bool pressEsc;      // Esc in the middle of the history block (or to go on after a poll error)
        const char* shown;  // at the notice's key wait
        const char* notShown;
    };
    const Case cases[] = {
        {"module stalls in a block", SimFault::Stall, false, " *** ERROR *** CONNECTION FAILED (DNLD)",
         "stopped by the user"},
        {"module unplugged after the header", SimFault::UnplugAfterHeader, true,
         " *** ERROR *** CONNECTION NOT ESTABLISHED (WFA)", "stopped by the user"},
        {"history fails its CRC", SimFault::BadCrc, false, " *** ERROR *** DOWNLOAD ERROR  *** BAD DATA ***",
         "stopped by the user"},
        {"Esc by the user", SimFault::None, true, "               The download was stopped by the user",
         "Please check your serial cable connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string older = historyFile("EARLIER DOWNLOAD");
        writeFileBytes("C12345.HIS", older);
        // Paced without a fault, so Esc comes while the block still streams.
        auto rig = startedWithModule(3, c.fault, c.fault == SimFault::None);
        ProgramState& ps = rig->ps();
        KeyWaitScreens seen;
        seen.attach(ps.console);
        typeText(rig->terminal, Dialogue);
        if (c.pressEsc) pressKey(rig->terminal, charKey('\x1b'), ps.clock.virtualMicros + 30 * Second);
        pressKey(rig->terminal, charKey('x'), ps.clock.virtualMicros + 900 * Second);  // any key at the notice
        runDownload(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
        std::string notice = seen.firstShowing(" *** ERROR *** DOWNLOAD PROCESS INTERRUPTED!");
        ASSERT_FALSE(notice.empty());
        EXPECT_NE(notice.find(c.shown), std::string::npos) << notice;
        EXPECT_EQ(notice.find(c.notShown), std::string::npos) << notice;
        if (c.fault != SimFault::None) {
            EXPECT_NE(notice.find("Please check your serial cable connection"), std::string::npos) << notice;
        }
        EXPECT_NE(notice.find(" [Esc] >Continue"), std::string::npos) << notice;
        EXPECT_EQ(readFileBytes("C12345.HIS"), older);
        ASSERT_EQ(ps.index.table.size(), 1u);  // only the older file's entry, from the rebuild
        EXPECT_EQ(ps.index.table[0].owner.str(), "EARLIER DOWNLOAD");
        shutDown(ps);
    }
}

// A module that falls silent once its records have all arrived (a cable pulled at the
// end): the files are saved and told as saved, the silence at the break is a note, and
// "View this file now" is asked, with all of it on the screen.
TEST(DownloadCompleteThenSilent, TheSavedFilesAreToldAndTheViewIsOffered) {
    const struct {
        int kind;
        std::vector<std::string> files;
    } cases[] = {
        {3, {"C12345.HIS"}},
        {2, {"C12345.ERR", "C12345.STR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TempFolder folder;
        auto rig = startedWithModule(c.kind, SimFault::UnplugAfterData, false);
        ProgramState& ps = rig->ps();
        KeyWaitScreens seen;
        seen.attach(ps.console);
        typeText(rig->terminal, Dialogue);
        answerKey(rig->terminal, charKey('n'), ps.clock.virtualMicros + 900 * Second);  // View this file now
        runDownload(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
        EXPECT_TRUE(rig->terminal.script.empty());  // the view question was asked
        ASSERT_FALSE(seen.screens.empty());
        const std::string& last = seen.screens.back();
        EXPECT_NE(last.find(" View this file now [Y/N]? <Y>"), std::string::npos) << last;
        EXPECT_NE(last.find(" *** WARNING *** No answer at the end: CONNECTION NOT ESTABLISHED (WFA)"),
                  std::string::npos)
            << last;
        for (const std::string& name : c.files)
            EXPECT_NE(last.find("               " + name + " was saved: the download is complete"), std::string::npos)
                << last;
        EXPECT_FALSE(seen.anyShowing("*** ERROR ***"));
        EXPECT_FALSE(seen.anyShowing("DOWNLOAD PROCESS INTERRUPTED"));
        for (const std::string& name : c.files) {
            const std::string bytes = readFileBytes(name);
            EXPECT_EQ(bytes.substr(0, 17), "SMITH J\r\n03/07/08") << name;
        }
        ASSERT_EQ(ps.index.table.size(), 1u);
        EXPECT_EQ(ps.index.table[0].owner.str(), "SMITH J");
        shutDown(ps);
    }
}

// The screen's rows read as running text: each row's trailing blanks and the next row's
// leading ones (the advice column) become one blank, so a message found here was broken
// at a blank, never inside a word.
std::string flowed(const std::string& screen) {
    std::string text;
    for (std::string row : screenRows(screen)) {
        if (!text.empty() && !row.empty()) row.erase(0, row.find_first_not_of(' '));
        if (!row.empty()) text += (text.empty() ? "" : " ") + row;
    }
    return text;
}

// A download file named on the command line as a path is read from its folder; the
// index, the printout and the settings stay with the download folder (here the start
// folder). An argument that cannot be shown is told above the main prompt.
TEST(CommandLineFile, AFileNamedByItsPathIsShownFromItsFolder) {
    struct Case {
        std::string argument;
        std::string keys;       // through the view, then Esc at the main prompt
        const char* owner;      // the file shown, by the owner on its header screen
        const char* told;       // or the message above the main prompt
        const char* companion;  // the companion file shown after it, from the same folder
    };
    const std::string tooLong = "../data/C" + std::string(79, '1') + ".HIS";
    TempFolder root;
    fs::create_directories("data");
    fs::create_directories("start");
    writeFileBytes("data/C12345.HIS", historyFile("DATA HISTORY OWNER"));
    writeFileBytes("data/c12345.err", errorFile("DATA ERROR OWNER"));
    writeFileBytes("data/C12345.STR", errorFile("DATA START OWNER"));
    writeFileBytes("start/C12345.HIS", historyFile("START FOLDER OWNER"));
    const Case cases[] = {
        {"./C12345.HIS", "\x1bnn\x1b", "START FOLDER OWNER", nullptr, nullptr},
        // Enter at the error/start question, printed, then its start file, not printed
        {"../data/c12345.err", "\r\x1byy\x1bnn\x1b", "DATA ERROR OWNER", nullptr, "DATA START OWNER"},
        {root.path + "/data/C12345.HIS", "\x1bnn\x1b", "DATA HISTORY OWNER", nullptr, nullptr},
        {"../data/C77777.HIS", "\x1b", nullptr, " *** ERROR *** Cannot show ../data/C77777.HIS: there is no such file",
         nullptr},
        {"../data/C12345.TXT", "\x1b", nullptr, "Cannot show ../data/C12345.TXT: it is not a download file", nullptr},
        // A message longer than a row wraps at a blank (the terminal would cut "such").
        {"../data/abcdefghijklmnopqrs/C77777.HIS", "\x1b", nullptr,
         "Cannot show ../data/abcdefghijklmnopqrs/C77777.HIS: there is no such file", nullptr},
        {tooLong, "\x1b", nullptr, "its name is longer than 79 characters", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        fs::current_path(root.path + "/start");
        fs::remove("PRINTOUT.TXT");
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        startUp(ps);
        KeyWaitScreens seen;
        seen.attach(ps.console);
        ps.options.hasStartArgument = true;
        ps.options.startArgument = c.argument;
        typeText(rig->terminal, c.keys);
        runMainProgram(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
        std::string mainPrompt = seen.firstShowing(MainPrompt);
        ASSERT_FALSE(mainPrompt.empty());
        if (c.owner) {
            EXPECT_TRUE(seen.anyShowing(c.owner));
            if (c.companion) {
                EXPECT_TRUE(seen.anyShowing(c.companion));
            }
            EXPECT_EQ(mainPrompt.find("Cannot show"), std::string::npos) << mainPrompt;
            EXPECT_FALSE(seen.anyShowing("Cannot open"));
        } else {
            EXPECT_NE(flowed(mainPrompt).find(c.told), std::string::npos) << mainPrompt;
            EXPECT_FALSE(seen.anyShowing("OWNER"));
        }
        EXPECT_TRUE(ps.view.folder.empty());  // later views are of the download folder again
        shutDown(ps);
        EXPECT_EQ(fs::current_path().string(), root.path + "/start");
        EXPECT_FALSE(fs::exists(root.path + "/data/PRINTOUT.TXT"));
        EXPECT_FALSE(fs::exists(root.path + "/data/VANTOLIX.IND"));
        // What was printed went into the download folder's printout.
        std::string printout = readFileBytes(root.path + "/start/PRINTOUT.TXT");
        EXPECT_EQ(printout.find("DATA ERROR OWNER") != std::string::npos, c.companion != nullptr) << printout;
        EXPECT_EQ(printout.find("DATA START OWNER"), std::string::npos);
    }
    fs::current_path(root.path);
}

}  // namespace
