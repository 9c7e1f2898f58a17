// The view flow in memory: the serial prompt and its look-up, the error/start and
// companion questions, files that cannot be opened, and the command-line file.
#include <gtest/gtest.h>

#include "console/key_input.h"
#include "app/lifecycle.h"
#include "records/decoding.h"
#include "tests/support/test_support.h"
#include "app/view_flow.h"

namespace {

// Keeps every screen the terminal was asked to show: a key read shows the screen first,
// so the frames are what the user saw at each question.
struct ScreenLog {
    TerminalBackend inner;
    std::vector<std::string> frames;

    static ScreenLog& of(void* context) { return *static_cast<ScreenLog*>(context); }
    static void present(void* context, const Console& c) {
        std::string frame;
        for (int row = 1; row <= ScreenRows; ++row) frame += screenRow(c, row) + "\n";
        of(context).frames.push_back(frame);
        of(context).inner.present(of(context).inner.context, c);
    }
    static int readEvent(void* context, KeyEvent& e, int timeoutMs) {
        return of(context).inner.readEvent(of(context).inner.context, e, timeoutMs);
    }
    static bool eventWaiting(void* context) { return of(context).inner.eventWaiting(of(context).inner.context); }
    static void bell(void* context) { of(context).inner.bell(of(context).inner.context); }
    static int inputFd(void* context) { return of(context).inner.inputFd(of(context).inner.context); }

    void attach(Console& c) {
        inner = c.backend;
        c.backend = TerminalBackend{this, present, readEvent, eventWaiting, bell, inputFd};
    }
    bool saw(const std::string& text) const {
        for (const std::string& f : frames)
            if (f.find(text) != std::string::npos) return true;
        return false;
    }
};

std::string crlf(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    return bytes;
}

const std::string HistoryFile = crlf({"NORTHERN FREIGHT", "12/05/2006", "H-778", "C12345",
                                      "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C",
                                      " , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.25"});
const std::string ErrorFile =
    crlf({"SMITH TRUCKING", "05/11/2006", "", "C12345", "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0",
          " , , ,2.589,3,1,87,-22.2,-0.2,24.0"});

constexpr const char* SavingsQuestion = "Do you want to calculate Velthar savings";
constexpr const char* ErrorStartQuestion = " View the Error file or the Start file [E/S]? <E> ";

struct ViewFlow : ::testing::Test {
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ScreenLog log;

    void SetUp() override {
        log.attach(ps.console);
        ps.settings.indexName = "FLEET";
    }
    void addEntry(const char* serial, const char* kind) {
        IndexRecord r;
        r.owner = "OWNER";
        r.moduleSerial = serial;
        r.kind = kind;
        ps.index.table.push_back(r);
        ps.index.count = static_cast<int>(ps.index.table.size());
    }
    void keys(const std::string& text) { typeText(rig->terminal, text); }
    void key(NamedKey k) { pressKey(rig->terminal, namedKey(k)); }
    bool sawTitle(const char* title) const { return log.saw(std::string(title)); }
};

TEST_F(ViewFlow, SerialPromptLooksTheSerialUp) {
    addEntry("c12345", "HIS");  // an entry kept in the case of its file name
    addEntry("C1234567", "E/S");
    addEntry("C55555", "his");  // the index rebuild keeps the extension's case
    addEntry("C66666", "SML");
    struct Case {
        const char* typed;
        const char* name;
        FileKind kind;
    };
    const Case cases[] = {
        {"c12345", "C12345", FileKind::History},             // typed lines arrive upper-cased
        {"C12345 SPARE UNIT", "C12345", FileKind::History},  // the first word alone
        {"   C12345", "C12345", FileKind::History},
        {"C1234567XY", "C1234567XY", FileKind::Error},  // 8 characters match; the name keeps all typed
        {"C55555", "C55555", FileKind::History},
        {"C66666", "C66666", FileKind::Start},
    };
    for (const Case& c : cases) {
        ps.view.currentFileName.clear();
        ps.view.fileKind = FileKind::None;
        keys(std::string(c.typed) + "\r");
        askModuleSerial(ps);
        EXPECT_FALSE(ps.abortRequested) << c.typed;
        EXPECT_EQ(ps.view.currentFileName.str(), c.name) << c.typed;
        EXPECT_EQ(ps.view.fileKind, c.kind) << c.typed;
    }
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    EXPECT_TRUE(log.saw(" Enter Velthar Control Module Serial # [CXXXXX]"));
    EXPECT_TRUE(log.saw(" or press [Enter] to view the index: <FLEET INDEX> "));
    EXPECT_TRUE(log.saw(" [Esc] >Exit    [Enter] ><Default>    [ALT-C] >Change Index"));
}

TEST_F(ViewFlow, SerialNotInTheIndex) {
    addEntry("C1234567", "E/S");
    addEntry("C12345", "HIS");
    for (const char* typed : {"C99999", "C123456", "C1234"}) {  // a shorter beginning matches nothing
        log.frames.clear();
        keys(std::string(typed) + "\r");
        keys("x");                                 // any key continues
        pressKey(rig->terminal, charKey('\x1b'));  // Esc at the prompt ends the flow
        ps.abortRequested = false;
        askModuleSerial(ps);
        EXPECT_TRUE(ps.abortRequested) << typed;
        EXPECT_TRUE(log.saw(std::string(" *** ERROR *** Cannot find ") + typed + ". Check VCM Serial # entered"))
            << typed;
        EXPECT_TRUE(log.saw(" [Esc] >Continue")) << typed;
    }
    // An extended key other than ALT-C is looked up as the letter of its key code.
    ps.abortRequested = false;
    key(NamedKey::Up);
    keys("x\x1b");
    askModuleSerial(ps);
    EXPECT_TRUE(log.saw(" *** ERROR *** Cannot find H. Check VCM Serial # entered"));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST_F(ViewFlow, ExtendedKeyAfterTheMessageTypesNothingAtTheNextPrompt) {
    addEntry("C12345", "HIS");
    // The Down key's second code is P's: it must not turn up as the first letter typed.
    keys("C99999\r");
    key(NamedKey::Down);
    keys("C12345\r");
    askModuleSerial(ps);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_EQ(ps.view.currentFileName.str(), "C12345");
    EXPECT_EQ(ps.view.fileKind, FileKind::History);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST_F(ViewFlow, BlanksOnlyAskAgainWithoutAMessage) {
    addEntry("C12345", "HIS");
    keys("    \r.\r\x1b");  // blanks, then a typed full stop: both just ask again
    askModuleSerial(ps);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_FALSE(log.saw("Cannot find"));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);  // no key was waited for after a message
    EXPECT_TRUE(ps.view.currentFileName.empty());
}

TEST_F(ViewFlow, ChangeIndexKeyIsNotLookedUp) {
    addEntry("C12345", "HIS");
    pressKey(rig->terminal, altKey('c'));
    keys("\x1b\x1b");
    askModuleSerial(ps);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_FALSE(log.saw("Cannot find"));
}

TEST_F(ViewFlow, ErrorOrStartQuestion) {
    struct Case {
        std::vector<KeyEvent> keys;
        const char* name;
        FileKind kind;
        bool abort;
        bool toldKeys;
    };
    const Case cases[] = {
        {{charKey('\r')}, "C12345.ERR", FileKind::Error, false, false},
        {{charKey('e')}, "C12345.ERR", FileKind::Error, false, false},
        {{charKey('s')}, "C12345.STR", FileKind::Start, false, false},
        {{charKey('\x1b')}, "", FileKind::None, true, false},
        {{charKey('x'), charKey('s')}, "C12345.STR", FileKind::Start, false, true},
        // The Delete key's code is S's; an extended key is a wrong key all the same.
        {{namedKey(NamedKey::Delete), charKey('\r')}, "C12345.ERR", FileKind::Error, false, true},
    };
    for (const Case& c : cases) {
        log.frames.clear();
        ps.abortRequested = false;
        ps.view.currentFileName = "C12345";
        ps.view.fileKind = FileKind::Start;  // E and S from elsewhere still get the question
        for (const KeyEvent& k : c.keys) pressKey(rig->terminal, k);
        chooseFileKind(ps.console, ps.view, ps.abortRequested);
        EXPECT_EQ(ps.view.currentFileName.str(), c.name);
        EXPECT_EQ(ps.view.fileKind, c.kind);
        EXPECT_EQ(ps.abortRequested, c.abort);
        EXPECT_TRUE(log.saw(ErrorStartQuestion));
        EXPECT_EQ(log.saw(" Please press [Esc], [E], [S] or [Enter] "), c.toldKeys) << c.name;
    }
    for (auto [kind, name] :
         {std::pair{FileKind::History, "C12345.HIS"}, std::pair{FileKind::OldError, "C12345.OLD"}}) {
        log.frames.clear();
        ps.view.currentFileName = "C12345";
        ps.view.fileKind = kind;
        chooseFileKind(ps.console, ps.view, ps.abortRequested);
        EXPECT_EQ(ps.view.currentFileName.str(), name);
        EXPECT_FALSE(log.saw("[E/S]"));
    }
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST_F(ViewFlow, CompanionQuestion) {
    struct Case {
        FileKind kind;
        char key;
        int result;
        const char* name;
        FileKind newKind;
        const char* question;
    };
    const Case cases[] = {
        {FileKind::Error, '\r', 1, "C12345.STR", FileKind::Start, " View the Start file also [Y/N]? <Y> "},
        {FileKind::Error, 'y', 1, "C12345.STR", FileKind::Start, " View the Start file also [Y/N]? <Y> "},
        {FileKind::Error, 'n', 0, "", FileKind::Error, " View the Start file also [Y/N]? <Y> "},
        {FileKind::Error, '\x1b', 0, "", FileKind::Error, " View the Start file also [Y/N]? <Y> "},
        {FileKind::Start, 'q', 1, "C12345.ERR", FileKind::Error, " View the Error file also [Y/N]? <Y> "},
    };
    for (const Case& c : cases) {
        log.frames.clear();
        ps.view.currentFileName = "C12345.XYZ";
        ps.view.fileKind = c.kind;
        keys(std::string(1, c.key));
        EXPECT_EQ(offerOtherFile(ps.console, ps.view), c.result);
        EXPECT_EQ(ps.view.currentFileName.str(), c.name);
        EXPECT_EQ(ps.view.fileKind, c.newKind);
        EXPECT_TRUE(log.saw(c.question));
    }
    for (FileKind kind : {FileKind::History, FileKind::OldError}) {
        ps.view.currentFileName = "C12345.HIS";
        ps.view.fileKind = kind;
        EXPECT_EQ(offerOtherFile(ps.console, ps.view), 0);
        EXPECT_EQ(ps.view.currentFileName.str(), "C12345.HIS");
    }
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST_F(ViewFlow, ErrorFileThenStartFileThenSavings) {
    writeFileBytes("c12345.err", ErrorFile);  // found whatever the case of its name
    writeFileBytes("C12345.STR", ErrorFile);
    addEntry("C12345", "E/S");
    ps.view.detailed = true;
    // Serial, Enter for the error file, leave the viewer, no printout, the start file
    // too, leave, no printout, no savings.
    keys("c12345\r\r\x1bn\r\x1bnn");
    viewDownloadFile(ps, ViewAskSerial);
    EXPECT_TRUE(sawTitle("ERROR FILE    "));
    EXPECT_TRUE(sawTitle("START FILE    "));
    EXPECT_TRUE(log.saw(" Print this file [Y/N]? <N> "));
    EXPECT_TRUE(log.saw(SavingsQuestion));
    EXPECT_FALSE(ps.view.detailed);  // only history files keep the detailed layout
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    EXPECT_EQ(screenRow(ps.console, 4), "\xD4" + std::string(78, '\xCD') + "\xBE");  // the short banner again
}

TEST_F(ViewFlow, NoToTheCompanionStillOffersSavings) {
    writeFileBytes("C12345.ERR", ErrorFile);
    ps.view.lastFileName = "C12345";
    ps.view.fileKind = FileKind::Error;
    keys("\r\x1bnnn");
    viewDownloadFile(ps, ViewLastFile);
    EXPECT_TRUE(sawTitle("ERROR FILE    "));
    EXPECT_TRUE(log.saw(SavingsQuestion));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST_F(ViewFlow, FileThatCannotBeOpenedEndsWithoutSavings) {
    ps.view.lastFileName = "C00000";
    ps.view.fileKind = FileKind::History;
    std::int64_t before = clockMicros(ps.clock);
    viewDownloadFile(ps, ViewLastFile);
    EXPECT_TRUE(log.saw(" Cannot open C00000.HIS. Please check filename and/or folder."));
    EXPECT_GE(clockMicros(ps.clock) - before, 2500 * 1000);
    EXPECT_FALSE(log.saw(SavingsQuestion));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);

    // A companion that cannot be opened: no savings question either.
    writeFileBytes("C12345.ERR", ErrorFile);
    log.frames.clear();
    ps.view.lastFileName = "C12345";
    ps.view.fileKind = FileKind::Error;
    keys("\r\x1bn\r");
    viewDownloadFile(ps, ViewLastFile);
    EXPECT_TRUE(log.saw(" Cannot open C12345.STR. Please check filename and/or folder."));
    EXPECT_FALSE(log.saw(SavingsQuestion));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

// The viewer keeps the rule of what a download file is that batch use keeps: a summary
// line with an 11th field is shown, binary bytes under a download file's name are not.
TEST_F(ViewFlow, TheViewerTakesWhatBatchUseTakes) {
    writeFileBytes("C12345.ERR", crlf({"SMITH TRUCKING", "05/11/2006", "H-1", "C12345",
                                       "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0,7"}));
    ps.view.lastFileName = "C12345";
    ps.view.fileKind = FileKind::Error;
    keys("\r\x1bnnn");
    viewDownloadFile(ps, ViewLastFile);
    EXPECT_TRUE(sawTitle("ERROR FILE    "));
    EXPECT_FALSE(log.saw("Cannot show"));

    writeFileBytes("C12345.HIS", std::string("\x7f"
                                             "ELF\x02\x01\x01\0\0\0\r\n",
                                             12));
    log.frames.clear();
    ps.view.fileKind = FileKind::History;
    viewDownloadFile(ps, ViewLastFile);
    EXPECT_TRUE(log.saw(" Cannot show C12345.HIS:"));
    EXPECT_TRUE(log.saw(" not a download file (line 1 is not text)."));
    EXPECT_FALSE(sawTitle("HISTORY FILE  "));
    EXPECT_FALSE(log.saw(SavingsQuestion));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST_F(ViewFlow, EscAtTheErrorStartQuestionEndsTheFlowWithoutTheBanner) {
    ps.view.lastFileName = "C12345";
    ps.view.fileKind = FileKind::Start;
    keys("\x1b");
    viewDownloadFile(ps, ViewLastFile);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_TRUE(ps.view.currentFileName.empty());
    EXPECT_FALSE(log.saw("Cannot open"));
}

// The file named on the command line, through the main program: after the view, Esc at
// the main menu ends the run.
TEST_F(ViewFlow, CommandLineFile) {
    writeFileBytes("C12345.ERR", ErrorFile);
    writeFileBytes("C12345.HIS", HistoryFile);
    struct Case {
        const char* argument;
        const char* keys;
        bool asked;
        const char* title;
    };
    const Case cases[] = {
        {"C12345.err", "\r\x1bnnn\x1b", true, "ERROR FILE    "},
        {"C12345.HIS", "\x1bnn\x1b", false, "HISTORY FILE  "},
        {"C12345.SML", "\x1b", false, nullptr},
        {"C12345", "\x1b", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        log.frames.clear();
        ps.quitRequested = false;
        ps.options.hasStartArgument = true;
        ps.options.startArgument = c.argument;
        keys(c.keys);
        runMainProgram(ps);
        EXPECT_EQ(log.saw(ErrorStartQuestion), c.asked);
        if (c.title) {
            EXPECT_TRUE(sawTitle(c.title));
            EXPECT_TRUE(log.saw(SavingsQuestion));
        } else {
            EXPECT_FALSE(log.saw("VCM Serial #"));
            EXPECT_FALSE(log.saw("Cannot open"));
        }
        EXPECT_TRUE(log.saw(" Download a new file or view an existing file [D/V]? <V> "));
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    }
}

// The first screen shown whose text holds `text` (empty when none does).
std::string firstFrameWith(const ScreenLog& log, const std::string& text) {
    for (const std::string& f : log.frames)
        if (f.find(text) != std::string::npos) return f;
    return "";
}

std::string frameRow(const std::string& frame, int row) {
    return frame.substr(static_cast<std::size_t>(row - 1) * (ScreenColumns + 1), ScreenColumns);
}

bool hasNonFiniteWord(const std::string& text) {
    for (const char* word : {"inf", "nan", "INF", "NAN"}) {
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            bool before = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
            bool after = at + 3 >= text.size() || !std::isalpha(static_cast<unsigned char>(text[at + 3]));
            if (before && after) return true;
        }
    }
    return false;
}

TEST_F(ViewFlow, DamagedFiguresShowAsZeroAndSixDigitHoursShowWhole) {
    // Flame hours that overflow the duty cycle, temperatures that overflow, and the costs
    // of a damaged configuration file (3e38, the largest the file holds).
    const std::string record6 = " , , ,100000.5,101,107,150,62.3,1e309,24.0,23.7,3,2.0";
    const std::string record7 = " , , ,2.0,101,107,150,62.3,1e308,24.0,23.7,3,2.0";
    writeFileBytes("C12345.HIS", crlf({"OWNER", "12/05/2006", "H-778", "C12345",
                                       "123456,321,1e308,1e-300,000,000,150,61.0,+78.4,24.0,24.0,0,2.0,03,0258,9C",
                                       record6, record7}));
    addEntry("C12345", "HIS");
    ps.view.detailed = true;
    ps.savings.inputs.currency = 'U';
    ps.savings.inputs.fuelCost = ps.savings.inputs.engineFuelPerHour = ps.savings.inputs.maintenancePerHour = 3e38;
    ps.index.fleetTotalHours = ps.index.fleetFlameHours = 1e308;
    ASSERT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"));
    keys("C12345\r");
    key(NamedKey::Esc);   // leaves the list
    keys("y");            // the file printed
    keys("y\r\r\r\r\r");  // savings with the configuration's costs
    keys("y");            // and printed
    key(NamedKey::Esc);   // leaves the serial prompt
    viewDownloadFile(ps, ViewAskSerial);
    commitWriter(ps.printoutStream);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);

    for (const std::string& f : log.frames) EXPECT_FALSE(hasNonFiniteWord(f)) << f;
    const std::string printout = readFileBytes("PRINTOUT.TXT");
    EXPECT_FALSE(hasNonFiniteWord(printout)) << printout;
    EXPECT_NE(printout.find(" Duty Cycle:        0%"), std::string::npos);

    const std::string list = firstFrameWith(log, "HOURS:MN:SEC");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(frameRow(list, 8).substr(1, 22), "Duty Cycle:        0% ");
    // 100000 hours: the row runs to column 80, shown whole, and the next row is its own.
    const std::string row6 =
        recordRowText(splitRecordLine(record6, FileKind::History), Layout::Detailed, ps.view.fileHeader.modelIndex);
    ASSERT_EQ(row6.size(), 80u);
    EXPECT_EQ(row6.substr(0, 15), "100000:30:00.0 ");
    EXPECT_EQ(frameRow(list, 14), row6);
    EXPECT_EQ(frameRow(list, 15).substr(0, 13), "    2:00:00.0");
    // The temperature that overflowed reads 0 (32 F).
    EXPECT_NE(row6.find("   0  32"), std::string::npos) << row6;

    const std::string box = firstFrameWith(log, "Do you want a printout of this calculation");
    ASSERT_FALSE(box.empty());
    EXPECT_NE(box.find("Your fuel and maintenance cost savings on this unit is $0.00"), std::string::npos) << box;
    EXPECT_NE(box.find("And your cost savings for all FLEET units is $0.00"), std::string::npos) << box;
}

}  // namespace
