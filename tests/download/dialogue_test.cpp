// The four questions before a download, with their refusals and the Esc paths.
#include <gtest/gtest.h>

#include <string>

#include "download/dialogue.h"
#include "frame/screen_frame.h"
#include "tests/support/test_support.h"

namespace {

// The newline after each row keeps a search from matching text that runs over from one row into
// the next.
std::string screenText(const Console& c) {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += screenRow(c, r) + "\n";
    return text;
}

// Counts each place where the text starts, moving on by one character after a match, so
// overlapping matches count too.
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The whole key script is queued before any prompt runs, so a prompt that asks for more keys than
// expected shows up in readsPastEnd. The banner is drawn first, as the prompts write below it.
std::unique_ptr<TestRig> rigWithKeys(const std::string& keys) {
    auto rig = makeTestRig();
    drawBanner(rig->console(), false);
    typeText(rig->terminal, keys);
    return rig;
}

// Input is turned to upper case but not checked as a date, so "12,5 x" is stored as "12,5 X". The
// rig's own date is 03/07/08.
TEST(Dialogue, DownloadDateDefaultsToTodayAndTakesAnyText) {
    struct Case {
        const char* keys;
        const char* date;
        bool aborted;
    };
    const Case cases[] = {
        {"\r", "03/07/08", false},
        {"12,5 x\r", "12,5 X", false},
        {"\x1bn", "03/07/08", false},  // Esc, abort declined: today's date, never the Esc
        {"\x1by", "03/07/08", true},
    };
    for (const Case& c : cases) {
        auto rig = rigWithKeys(c.keys);
        ProgramState& ps = rig->ps();
        // An old value that must be gone in each case, the aborted one included.
        ps.download.downloadDate = "OLD";
        promptDownloadDate(ps);
        EXPECT_EQ(ps.download.downloadDate.str(), c.date) << c.keys;
        EXPECT_EQ(ps.abortRequested, c.aborted) << c.keys;
        EXPECT_FALSE(ps.settings.changed);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.keys;
        EXPECT_EQ(screenRow(ps.console, 6).substr(0, 32), " Enter Download Date: <03/07/08>") << c.keys;
    }
    auto rig = rigWithKeys("\r");
    // A virtual date takes the place of the rig's date and prints as month, day and two digits of
    // the year.
    rig->ps().clock.virtualDate = CalendarDate{2000, 1, 2};
    promptDownloadDate(rig->ps());
    EXPECT_EQ(rig->ps().download.downloadDate.str(), "01/02/00");
}

// A comma is refused with an error and the question comes again. Enter alone is a real answer that
// clears the name and marks the settings changed, while Esc keeps the remembered name whether or
// not the abort is confirmed.
TEST(Dialogue, OwnerNameRefusesACommaAndMayBeCleared) {
    struct Case {
        const char* keys;
        const char* owner;
        bool changed;
        int errors;
    };
    const Case cases[] = {
        {"smith, j\rsmith j\r", "SMITH J", true, 1},
        {"\r", "", true, 0},
        {",\r\x1bn", "REMEMBERED", false, 1},
        {"\x1by", "REMEMBERED", false, 0},
    };
    for (const Case& c : cases) {
        auto rig = rigWithKeys(c.keys);
        ProgramState& ps = rig->ps();
        ps.download.ownerName = "REMEMBERED";
        promptOwnerName(ps);
        EXPECT_EQ(ps.download.ownerName.str(), c.owner) << c.keys;
        EXPECT_EQ(ps.settings.changed, c.changed) << c.keys;
        EXPECT_EQ(occurrences(screenText(ps.console), "*** ERROR *** Invalid OWNER'S NAME"), c.errors) << c.keys;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.keys;
    }
}

// Two values are followed: the entry used for this download and the serial remembered for the
// next. Enter or Esc empties the entry and leaves the remembered one, and a valid serial sets
// both. The quote, backslash, backquote and percent sign are each refused, but a dot or a space is
// accepted.
TEST(Dialogue, HeaterSerialKeepsTheRememberedOneUnlessANewOneIsValid) {
    struct Case {
        const char* keys;
        const char* entry;
        const char* remembered;
        bool changed;
        int errors;
    };
    const Case cases[] = {
        {"\r", "", "H-OLD", false, 0},
        {"h'1\rh\\1\rh.1\r", "H.1", "H.1", true, 2},
        {"a`b\ra%b\ra b\r", "A B", "A B", true, 2},
        {"\x1bn", "", "H-OLD", false, 0},  // Esc, abort declined: no heater serial for this download
        {"h9\x1bY", "", "H-OLD", false, 0},
    };
    for (const Case& c : cases) {
        auto rig = rigWithKeys(c.keys);
        ProgramState& ps = rig->ps();
        ps.files.heaterSerial = "H-OLD";
        // A leftover from an earlier download, which the prompt must clear even when nothing is
        // entered.
        ps.download.heaterSerialEntry = "STALE";
        promptHeaterSerial(ps);
        EXPECT_EQ(ps.download.heaterSerialEntry.str(), c.entry) << c.keys;
        EXPECT_EQ(ps.files.heaterSerial.str(), c.remembered) << c.keys;
        EXPECT_EQ(ps.settings.changed, c.changed) << c.keys;
        EXPECT_EQ(occurrences(screenText(ps.console), "*** ERROR *** Invalid HEATER SERIAL NUMBER"), c.errors)
            << c.keys;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.keys;
    }
}

// Numbers from C10003 to C10050 use the alternate conversion, mode 4, once the user confirms with
// y; C10002 and C10051 lie just outside and get mode 6 without a question. Letters after the
// digits and leading zeros do not matter, so C10003A7 and C010003 count as 10003. The entry is
// kept whole, but the serial is cut to eight characters: C123456789 becomes C1234567.
TEST(Dialogue, ModuleSerialChoosesTheCoolantConversion) {
    struct Case {
        const char* keys;
        const char* entry;
        const char* serial;
        int coolantMode;
        int errors;
        int alternateQuestions;
    };
    // In the longest row n, Enter and Esc turn down three numbers in turn, so the question appears
    // three times before C7 is taken. Its literal is split after \x1b because the C that follows
    // is a hex digit and would be read as part of the escape. Enter on an empty serial asks again
    // without an error message.
    const Case cases[] = {
        {"c10002\r", "C10002", "C10002", 6, 0, 0},
        {"C10003\ry", "C10003", "C10003", 4, 0, 1},
        {"C10050\rY", "C10050", "C10050", 4, 0, 1},
        {"C10051\r", "C10051", "C10051", 6, 0, 0},
        {"C10003A7\ry", "C10003A7", "C10003A7", 4, 0, 1},
        {"C010003\ry", "C010003", "C010003", 4, 0, 1},
        {"CX12\r", "CX12", "CX12", 6, 0, 0},
        {"C99999999999\r", "C99999999999", "C9999999", 6, 0, 0},
        {"C123456789\r", "C123456789", "C1234567", 6, 0, 0},
        // N, Enter or Esc at the alternate question asks again.
        {"C10003\rnC10004\r\rC10005\r\x1b"
         "C7\r",
         "C7", "C7", 6, 0, 3},
        {"D10003\rC1.0003\rC{1}\rC5\r", "C5", "C5", 6, 3, 0},
        {"\r\rC8\r", "C8", "C8", 6, 0, 0},
        {"\x1bnC9\r", "C9", "C9", 6, 0, 0},
    };
    for (const Case& c : cases) {
        auto rig = rigWithKeys(c.keys);
        ProgramState& ps = rig->ps();
        ps.files.moduleSerial = ".";
        promptModuleSerial(ps);
        std::string screen = screenText(ps.console);
        EXPECT_EQ(ps.download.moduleSerialEntry.str(), c.entry) << c.keys;
        EXPECT_EQ(ps.files.moduleSerial.str(), c.serial) << c.keys;
        EXPECT_EQ(ps.download.coolantMode, c.coolantMode) << c.keys;
        EXPECT_TRUE(ps.settings.changed) << c.keys;
        EXPECT_FALSE(ps.abortRequested) << c.keys;
        EXPECT_EQ(occurrences(screen, "*** ERROR *** Invalid SERIAL NUMBER"), c.errors) << c.keys;
        EXPECT_EQ(occurrences(screen, "Are you sure this VCM Serial # is correct [Y/N]? <N> "), c.alternateQuestions)
            << c.keys;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.keys;
    }
}

TEST(Dialogue, ModuleSerialRefusedAtTheAlternateQuestionKeepsTheEntryButNotTheMode) {
    // The keys are the serial, n at the alternate question, then Esc at the repeated prompt and y
    // to abort.
    auto rig = rigWithKeys("C10003\rn\x1by");
    ProgramState& ps = rig->ps();
    // Set beforehand to a value other than 4, the mode C10003 would have got if confirmed.
    ps.download.coolantMode = 6;
    promptModuleSerial(ps);
    EXPECT_TRUE(ps.abortRequested);
    // The serial is stored before the question is asked, so it remains after the abort.
    EXPECT_EQ(ps.files.moduleSerial.str(), "C10003");
    EXPECT_EQ(ps.download.coolantMode, 6);
    EXPECT_FALSE(ps.settings.changed);
    std::string screen = screenText(ps.console);
    EXPECT_NE(screen.find(" You have entered a VCM Serial # which uses alternate"), std::string::npos);
    EXPECT_NE(screen.find(" coolant temperature conversion values."), std::string::npos);
    EXPECT_NE(screen.find(" Abort downloading [Y/N]? <N> y"), std::string::npos);
}

TEST(Dialogue, AnAbortSkipsEveryPrompt) {
    auto rig = rigWithKeys("C1\r");
    ProgramState& ps = rig->ps();
    // Each prompt must look at this flag before it shows its question or reads a key.
    ps.abortRequested = true;
    ps.download.ownerName = "KEEP";
    promptDownloadDate(ps);
    promptOwnerName(ps);
    promptHeaterSerial(ps);
    promptModuleSerial(ps);
    // The script "C1\r" is three keys long, and all three must still be waiting.
    EXPECT_EQ(rig->terminal.script.size(), 3u);  // no key read
    EXPECT_EQ(ps.download.ownerName.str(), "KEEP");
    EXPECT_TRUE(ps.download.downloadDate.empty());
    EXPECT_EQ(screenText(ps.console).find(" Enter "), std::string::npos);
    EXPECT_EQ(whereY(ps.console), 4);  // the three "\r\n" of the later prompts
}

}  // namespace
