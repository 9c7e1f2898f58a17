// The savings calculator's questions: currency with its defaults and switches, the three
// cost questions, the heater model prompt, and the calculator's whole flow.
#include <gtest/gtest.h>

#include <cmath>

#include "console/key_input.h"
#include "records/heater_models.h"
#include "platform/folder_ops.h"
#include "savings/savings_questions.h"
#include "tests/support/test_support.h"

namespace {

// Drives the savings questions with scripted keys on a test console, then checks the screen, the
// stored answers and two flags: settings.changed, set when an answer alters the inputs, and
// abortRequested, set by Esc. The keys are queued before the call, as the questions read them
// while they run; an empty script and no reads past its end show that exactly the given keys were
// used. The questions share the inputs in ps.savings and come in the order currency, fuel, engine
// fuel, maintenance, heater model, and a pending abort makes them return without asking.
// offerSavings puts a yes/no question before them, and the result box and the printout question
// after them.
void expectRowStarts(const Console& c, int row, const std::string& text) {
    // Compares as many characters as the text has, so whatever follows on the row does not matter.
    EXPECT_EQ(screenRow(c, row).substr(0, text.size()), text) << "row " << row;
}


// The view flow's text window: rows 10-24, cursor at its top.
std::unique_ptr<TestRig> rigInViewerWindow() {
    auto rig = makeTestRig();
    setWindow(rig->console(), 1, 10, 80, 24);
    return rig;
}

// The heater model and its fuel rate are left as they are; tests that need them set them
// separately.
void setInputs(SavingsInputs& in, char currency, double fuel, double engine, double maintenance) {
    in.currency = currency;
    in.fuelCost = fuel;
    in.engineFuelPerHour = engine;
    in.maintenancePerHour = maintenance;
}

// One run of the currency question: the inputs before it, the keys typed, and the prompt, inputs
// and flags expected after it. A starting currency of '?' means that none has been chosen yet.
struct CurrencyCase {
    const char* name;
    char startCurrency;
    double fuel, engine, maintenance;
    const char* keys;
    const char* offered;  // the prompt as shown
    char currency;
    double wantFuel, wantEngine, wantMaintenance;
    bool changed;
    bool aborted;
};

TEST(SavingsQuestions, CurrencyQuestionLoadsSwitchesAndKeepsValues) {
    // A first choice loads fixed defaults, such as 0.50, 3.8 and 1.74 for Canada. A later switch
    // converts the values in force instead: 1.0 gallon becomes 3.785413 litres, not 3.8. Loading
    // or converting sets the changed flag; keeping the currency in force does not. In the case of
    // 1e308 gallons the product overflows, and 0 is stored.
    const CurrencyCase cases[] = {
        {"first run, Enter", '?', 0, 0, 0, "\r", "Canadian costs or US costs [C/U]: <U> ", 'U', 1.10, 1.0, 1.13, true,
         false},
        {"first run, C", '?', 0, 0, 0, "c", "<U> ", 'C', 0.50, 3.8, 1.74, true, false},
        {"first run, other key asks again", '?', 0, 0, 0, "xu", "<U> ", 'U', 1.10, 1.0, 1.13, true, false},
        {"damaged letter counts as none", 'Z', 7, 7, 7, "\r", "<U> ", 'U', 1.10, 1.0, 1.13, true, false},
        {"U to C", 'U', 1.10, 1.0, 1.13, "c", "<U> ", 'C', 0.5713564147425922, 3.785413, 1.74, true, false},
        {"C again changes nothing", 'C', 0.57, 3.79, 1.74, "C", "<C> ", 'C', 0.57, 3.79, 1.74, false, false},
        {"Enter keeps C", 'C', 0.57, 3.79, 1.74, "\r", "<C> ", 'C', 0.57, 3.79, 1.74, false, false},
        {"C back to U", 'C', 0.5713564147425922, 3.785413, 1.74, "u", "<C> ", 'U', 1.10, 1.0, 1.13, true, false},
        {"a cost too large to convert becomes 0", 'U', 1.10, 1e308, 1.13, "c", "<U> ", 'C', 0.5713564147425922, 0.0,
         1.74, true, false},
        // "x" is unexpected: the "c" after it is swallowed, then Enter keeps U.
        {"key after an unexpected one is swallowed", 'U', 1.10, 1.0, 1.13, "xc\r", "<U> ", 'U', 1.10, 1.0, 1.13, false,
         false},
        {"Esc", 'U', 1.10, 1.0, 1.13, "\x1b", "<U> ", 'U', 1.10, 1.0, 1.13, false, true},
        {"Esc on the first run", '?', 0, 0, 0, "\x1b", "<U> ", '?', 0, 0, 0, false, true},
    };
    for (const CurrencyCase& k : cases) {
        auto rig = rigInViewerWindow();
        ProgramState& ps = rig->ps();
        setInputs(ps.savings.inputs, k.startCurrency, k.fuel, k.engine, k.maintenance);
        typeText(rig->terminal, k.keys);
        askCurrency(ps.console, ps.savings, ps.settings, ps.abortRequested);
        EXPECT_EQ(ps.savings.inputs.currency, k.currency) << k.name;
        // A small tolerance, since a switch back from C to U reaches 1.10 through floating-point
        // arithmetic and may miss it in the last digits.
        EXPECT_NEAR(ps.savings.inputs.fuelCost, k.wantFuel, 1e-12) << k.name;
        EXPECT_NEAR(ps.savings.inputs.engineFuelPerHour, k.wantEngine, 1e-12) << k.name;
        EXPECT_NEAR(ps.savings.inputs.maintenancePerHour, k.wantMaintenance, 1e-12) << k.name;
        EXPECT_EQ(ps.settings.changed, k.changed) << k.name;
        EXPECT_EQ(ps.abortRequested, k.aborted) << k.name;
        EXPECT_TRUE(screenContains(ps.console, k.offered)) << k.name;
        // A key left in the script would mean that the question ended too early, and a read past
        // the end that it asked once too often.
        EXPECT_TRUE(rig->terminal.script.empty()) << k.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << k.name;
    }
}

// An extended key's second code is a letter too (F9 is 0, 67 = "C"; Down is 0, 80 = "P").
TEST(SavingsQuestions, ExtendedKeysAtTheCurrencyQuestion) {
    struct Case {
        const char* name;
        char startCurrency;
        NamedKey extended;
        const char* after;
        char currency;
        int prompts;
    };
    // On the first run F9's codes lead to a second prompt, and Enter then takes the default U.
    // With U in force, the 0 is the unexpected key and the 67 is the one swallowed after it, so
    // the "c" that follows is a fresh answer and switches.
    const Case cases[] = {
        {"first run: F9 is not C, asked again", '?', NamedKey::F9, "\r", 'U', 2},
        // In force: the second code is the key swallowed after an unexpected one.
        {"U in force: F9 then C switches", 'U', NamedKey::F9, "c", 'C', 2},
    };
    for (const Case& k : cases) {
        auto rig = rigInViewerWindow();
        ProgramState& ps = rig->ps();
        setInputs(ps.savings.inputs, k.startCurrency, 1.10, 1.0, 1.13);
        pressKey(rig->terminal, namedKey(k.extended));
        typeText(rig->terminal, k.after);
        askCurrency(ps.console, ps.savings, ps.settings, ps.abortRequested);
        EXPECT_EQ(ps.savings.inputs.currency, k.currency) << k.name;
        // Each time the question is asked its prompt stays on a row of its own, so the rows of the
        // window tell how often that was.
        int prompts = 0;
        for (int row = 10; row <= 24; ++row)
            if (screenRow(ps.console, row).find("Canadian costs or US costs") != std::string::npos) ++prompts;
        EXPECT_EQ(prompts, k.prompts) << k.name;
        EXPECT_TRUE(rig->terminal.script.empty()) << k.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << k.name;
    }
}

TEST(SavingsQuestions, SwitchToCanadianShowsConvertedValuesInThePrompts) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setInputs(ps.savings.inputs, 'U', 1.10, 1.0, 1.13);
    // The currency question takes a single key without Enter; the three Enters then accept the
    // cost offered at each of the other questions.
    typeText(rig->terminal, "c\r\r\r");
    askCurrency(ps.console, ps.savings, ps.settings, ps.abortRequested);
    askFuelCost(ps.console, ps.savings, ps.settings, ps.abortRequested);
    askEngineFuel(ps.console, ps.savings, ps.settings, ps.abortRequested);
    askMaintenanceCost(ps.console, ps.savings, ps.settings, ps.abortRequested);
    // Prompts show two decimals while the state keeps the full value: 0.5713564... appears as 0.57
    // and 3.785413 as 3.79.
    expectRowStarts(ps.console, 5, " Enter the cost of fuel per litre: <$0.57> ");
    expectRowStarts(ps.console, 7, " Enter engine fuel consumption per hour of idling in litres: <3.79> ");
    expectRowStarts(ps.console, 9, " Enter additional engine maintenance costs per hour of idling: <$1.74> ");
    EXPECT_FALSE(ps.abortRequested);
}

TEST(SavingsQuestions, FirstRunWithEnterShowsTheUsDefaults) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // Five Enters, one for each question: currency, fuel, engine fuel, maintenance and heater
    // model.
    typeText(rig->terminal, "\r\r\r\r\r");
    askSavingsInputs(ps.console, ps.savings, ps.settings, ps.abortRequested);
    expectRowStarts(ps.console, 3, " Canadian costs or US costs [C/U]: <U> ");
    expectRowStarts(ps.console, 5, " Enter the cost of fuel per US gallon: <$1.10> ");
    expectRowStarts(ps.console, 7, " Enter engine fuel consumption per hour of idling in US gallons: <1.00> ");
    expectRowStarts(ps.console, 9, " Enter additional engine maintenance costs per hour of idling: <$1.13> ");
    expectRowStarts(ps.console, 11, " Enter heater model or select with cursor control keys: <K60> ");
    expectRowStarts(ps.console, 25, " [Esc] >Exit    [Enter] ><Default>");
    EXPECT_EQ(ps.savings.inputs.heaterModelIndex, 0);
    // Enter at the model prompt also stores the rate that belongs to the model, 0.32 US gallons an
    // hour for the K60.
    EXPECT_DOUBLE_EQ(ps.savings.inputs.heaterFuelPerHour, 0.32);
    EXPECT_TRUE(ps.settings.changed);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

// A typed line, the value it must leave behind and whether it counts as a change.
struct CostCase {
    const char* typed;
    double want;
    bool changed;
};

TEST(SavingsQuestions, CostLinesTakeTheNumberAtTheirStart) {
    // Enter alone keeps the old value and sets no flag. Otherwise the longest plain decimal number
    // at the start counts and the rest is ignored, so "12,5" is 12. Text without a number is 0,
    // and so are NAN, INF, hexadecimal "0X10" and the overflowing "1E999", none of which may reach
    // the calculation as such. A negative number is taken as typed.
    const CostCase cases[] = {
        {"\r", 1.10, false},     {"2.5\r", 2.5, true},    {"ABC\r", 0.0, true},  {"-3\r", -3.0, true},
        {"1.5XYZ\r", 1.5, true}, {" 0.75\r", 0.75, true}, {".5\r", 0.5, true},   {"1E2\r", 100.0, true},
        {"NAN\r", 0.0, true},    {"INF\r", 0.0, true},    {"0X10\r", 0.0, true}, {"1E999\r", 0.0, true},
        {"12,5\r", 12.0, true},
    };
    // The three questions have the same signature, so one table of lines serves them all.
    for (void (*ask)(Console&, SavingsState&, ConfigState&, bool&) : {askFuelCost, askEngineFuel, askMaintenanceCost}) {
        for (const CostCase& k : cases) {
            auto rig = rigInViewerWindow();
            ProgramState& ps = rig->ps();
            // All three inputs start at 1.10, so the expected value of a bare Enter holds
            // whichever question is asked.
            setInputs(ps.savings.inputs, 'U', 1.10, 1.10, 1.10);
            typeText(rig->terminal, k.typed);
            ask(ps.console, ps.savings, ps.settings, ps.abortRequested);
            // Picks the input that belongs to the question just asked by comparing function
            // pointers.
            double value = ask == askFuelCost     ? ps.savings.inputs.fuelCost
                           : ask == askEngineFuel ? ps.savings.inputs.engineFuelPerHour
                                                  : ps.savings.inputs.maintenancePerHour;
            EXPECT_DOUBLE_EQ(value, k.want) << k.typed;
            EXPECT_EQ(ps.settings.changed, k.changed) << k.typed;
            EXPECT_FALSE(ps.abortRequested) << k.typed;
        }
    }
}

TEST(SavingsQuestions, EscAtACostQuestionStopsTheLaterOnes) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setInputs(ps.savings.inputs, 'U', 1.10, 1.0, 1.13);
    typeText(rig->terminal, "\x1b");
    // Esc raises the abort flag and leaves the old cost in place.
    askFuelCost(ps.console, ps.savings, ps.settings, ps.abortRequested);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_DOUBLE_EQ(ps.savings.inputs.fuelCost, 1.10);
    // The cursor position is kept for comparison: with the abort pending, the four calls below
    // must not move it, print a prompt or read a key.
    WindowSave before;
    saveWindow(ps.console, before);
    askEngineFuel(ps.console, ps.savings, ps.settings, ps.abortRequested);
    askMaintenanceCost(ps.console, ps.savings, ps.settings, ps.abortRequested);
    askCurrency(ps.console, ps.savings, ps.settings, ps.abortRequested);
    askHeaterModel(ps.console, ps.savings, ps.settings, ps.abortRequested, before);
    WindowSave after;
    saveWindow(ps.console, after);
    EXPECT_EQ(after.cursorX, before.cursorX);
    EXPECT_EQ(after.cursorY, before.cursorY);
    EXPECT_FALSE(screenContains(ps.console, "engine fuel"));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

KeyEvent key(NamedKey k) { return namedKey(k); }

// One run of the model prompt. The keys are events rather than text, because cursor keys have no
// single character. The wanted index is not looked at when the run ends in an abort.
struct ModelCase {
    const char* name;
    int startIndex;
    std::vector<KeyEvent> keys;
    const char* lastPrompt;  // the model shown in the prompt when it was accepted
    int wantIndex;
    bool aborted;
};

TEST(SavingsQuestions, HeaterModelPromptCyclesAndMatchesPrefixes) {
    auto chars = [](const char* s) {
        std::vector<KeyEvent> v;
        for (; *s; ++s) v.push_back(charKey(*s));
        return v;
    };
    // The first list is taken by value, so the insert extends a copy that is then returned.
    auto plus = [](std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The models run K60, RM250, RM3100, TESSA40, and typed text picks the first name that begins
    // with it: "R" gives RM250, "RM3" goes on to RM3100. Text that fits no name, such as "X" or
    // "K600", leads to a new prompt, which the second Enter accepts. Cursor keys step through the
    // table and wrap at both ends, so three steps back from TESSA40 reach K60.
    const ModelCase cases[] = {
        {"R chooses RM250", 0, chars("R\r"), "<K60> R", 1, false},
        {"RM3 chooses RM3100", 0, chars("RM3\r"), "<K60> RM3", 2, false},
        {"lower case typed arrives upper-cased", 2, chars("k60\r"), "<RM3100> K60", 0, false},
        {"no name begins with it", 1, chars("X\r\r"), "<RM250> ", 1, false},
        {"longer than the name", 0, chars("K600\r\r"), "<K60> ", 0, false},
        {"Left on K60 shows TESSA40", 0, {key(NamedKey::Left), key(NamedKey::Enter)}, "<TESSA40> ", 3, false},
        {"Right on TESSA40 shows K60", 3, {key(NamedKey::Right), key(NamedKey::Enter)}, "<K60> ", 0, false},
        {"Home Up PgUp go back",
         3,
         {key(NamedKey::Home), key(NamedKey::Up), key(NamedKey::PageUp), key(NamedKey::Enter)},
         "<K60> ",
         0,
         false},
        {"End Down PgDn go on",
         0,
         {key(NamedKey::End), key(NamedKey::Down), key(NamedKey::PageDown), key(NamedKey::Enter)},
         "<TESSA40> ",
         3,
         false},
        {"other extended keys change nothing",
         2,
         {key(NamedKey::Insert), key(NamedKey::F1), key(NamedKey::Enter)},
         "<RM3100> ",
         2,
         false},
        {"a typed name after cycling", 0, plus({key(NamedKey::Right)}, chars("T\r")), "<RM250> T", 3, false},
        {"Esc", 2, {key(NamedKey::Esc)}, "<RM3100> ", 2, true},
        {"a model outside the table counts as K60", 9, chars("\r"), "<K60> ", 0, false},
        {"a negative model counts as K60", -1, {key(NamedKey::Right), key(NamedKey::Enter)}, "<RM250> ", 1, false},
    };
    for (const ModelCase& k : cases) {
        auto rig = rigInViewerWindow();
        ProgramState& ps = rig->ps();
        setInputs(ps.savings.inputs, 'U', 1.10, 1.0, 1.13);
        ps.savings.inputs.heaterModelIndex = k.startIndex;
        for (const KeyEvent& e : k.keys) pressKey(rig->terminal, e);
        // Row 5 of a window that begins at screen row 10 is screen row 14, where the prompt is
        // looked for below. The saved window hands that position to the question.
        gotoXY(ps.console, 1, 5);
        WindowSave promptLine;
        saveWindow(ps.console, promptLine);
        askHeaterModel(ps.console, ps.savings, ps.settings, ps.abortRequested, promptLine);
        std::string expectedStart =
            std::string(" Enter heater model or select with cursor control keys: ") + k.lastPrompt;
        // The last prompt has to be on the same row as the first: cycling or a name that does not
        // fit redraws the line in place.
        EXPECT_EQ(screenRow(ps.console, 14).substr(0, expectedStart.size()), expectedStart) << k.name;
        EXPECT_EQ(ps.abortRequested, k.aborted) << k.name;
        if (k.aborted) {
            EXPECT_FALSE(ps.settings.changed) << k.name;
            // Esc keeps the stored index, even after a different model could have been shown.
            EXPECT_EQ(ps.savings.inputs.heaterModelIndex, k.startIndex) << k.name;
        } else {
            EXPECT_EQ(ps.savings.inputs.heaterModelIndex, k.wantIndex) << k.name;
            // The table's rate can be compared directly because the currency is U; Canadian inputs
            // hold it in litres.
            EXPECT_DOUBLE_EQ(ps.savings.inputs.heaterFuelPerHour, heaterModels[k.wantIndex].usGallonsPerHour) << k.name;
            EXPECT_TRUE(ps.settings.changed) << k.name;
        }
        EXPECT_TRUE(rig->terminal.script.empty()) << k.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << k.name;
    }
}

TEST(SavingsQuestions, ModelTableHasTheFourModels) {
    // The cases above refer to models by index, so adding or reordering models means changing
    // their expected indices.
    ASSERT_EQ(heaterModelCount(), 4);
    EXPECT_STREQ(heaterModels[0].name, "K60");
    EXPECT_STREQ(heaterModels[3].name, "TESSA40");
    EXPECT_DOUBLE_EQ(heaterModels[2].usGallonsPerHour, 0.48);
}

TEST(SavingsQuestions, CanadianHeaterRateIsInLitres) {
    auto rig = rigInViewerWindow();
    ProgramState& ps = rig->ps();
    setInputs(ps.savings.inputs, 'C', 0.50, 3.8, 1.74);
    ps.savings.inputs.heaterModelIndex = 3;
    // "K" fits just the K60, so this moves from index 3 to index 0 and brings its rate along.
    typeText(rig->terminal, "K\r");
    WindowSave promptLine;
    saveWindow(ps.console, promptLine);
    askHeaterModel(ps.console, ps.savings, ps.settings, ps.abortRequested, promptLine);
    EXPECT_EQ(ps.savings.inputs.heaterModelIndex, 0);
    // 0.32 US gallons an hour times 3.785413 litres a gallon is about 1.2113.
    EXPECT_DOUBLE_EQ(ps.savings.inputs.heaterFuelPerHour, 0.32 * 3.785413);
    EXPECT_NEAR(ps.savings.inputs.heaterFuelPerHour, 1.211, 0.0005);
}

// The file header of a download just viewed: T 100 and H 60.
void viewedHeater(ProgramState& ps) {
    // The hours of the viewed unit are text, as they stand in a file header, while the fleet
    // totals below are numbers.
    ps.view.fileHeader.totalHours = "100.000000";
    ps.view.fileHeader.flameHours = "60.000000";
    ps.index.fleetTotalHours = 300;
    ps.index.fleetFlameHours = 200;
    ps.settings.indexName = "FLEET";
    ps.view.fileKind = FileKind::History;
}

TEST(SavingsCalculator, AnswerOtherThanYesEndsAtOnce) {
    for (const char* answer : {"n", "\r", "\x1b", "x"}) {
        // The abort flag must come out as it went in, whether it was set or not; even Esc at this
        // question does not raise it.
        for (bool abortBefore : {false, true}) {
            auto rig = rigInViewerWindow();
            ProgramState& ps = rig->ps();
            viewedHeater(ps);
            ps.abortRequested = abortBefore;
            typeText(rig->terminal, answer);
            offerSavings(ps);
            EXPECT_EQ(ps.abortRequested, abortBefore) << answer;
            EXPECT_FALSE(ps.settings.changed) << answer;
            // Still '?', so the currency question was not reached and no defaults were loaded.
            EXPECT_EQ(ps.savings.inputs.currency, '?') << answer;
            expectRowStarts(ps.console, 11, " Do you want to calculate Velthar savings [Y/N]? <N> ");
            EXPECT_EQ(rig->terminal.readsPastEnd, 0) << answer;
        }
    }
}

// An arrow key at a one-key question is one answer: its second code does not wait for
// whatever question comes next.
TEST(SavingsCalculator, ExtendedKeyAnswersTakeTheirSecondCode) {
    const struct {
        const char* name;
        // Keys that lead up to the question under test: none for the first, and for the printout
        // question a yes followed by five Enters through the inputs.
        const char* before;
    } cases[] = {{"calculate question", ""}, {"printout question", "y\r\r\r\r\r"}};
    for (const auto& k : cases) {
        TempFolder folder;
        auto rig = rigInViewerWindow();
        ProgramState& ps = rig->ps();
        viewedHeater(ps);
        // Opened so that an arrow key wrongly taken for a yes would show up as bytes in the file.
        ASSERT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"));
        typeText(rig->terminal, k.before);
        pressKey(rig->terminal, namedKey(NamedKey::Down));
        typeText(rig->terminal, "x");
        offerSavings(ps);
        // The "x" must still be waiting. Had the arrow's second code been left behind, it would be
        // read here instead.
        EXPECT_EQ(readKey(ps.console), 'x') << k.name;
        ASSERT_TRUE(commitWriter(ps.printoutStream));
        EXPECT_EQ(readFileBytes("PRINTOUT.TXT"), "") << k.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << k.name;
    }
}

TEST(SavingsCalculator, WholeRunWithPrintout) {
    TempFolder folder;
    auto rig = rigInViewerWindow();
    ProgramState& ps = rig->ps();
    viewedHeater(ps);
    ASSERT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"));
    // Yes to the calculation, five Enters for the inputs, then yes to the printout.
    typeText(rig->terminal, "y\r\r\r\r\ry");
    const std::int64_t before = clockMillis(ps.clock);
    offerSavings(ps);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_TRUE(ps.settings.changed);
    // This unit: 100 * 1.10 + 100 * 1.13 - 60 * 0.32 * 1.10 = 201.88. The fleet, with 300 total
    // and 200 flame hours: 330 + 339 - 70.40 = 598.60.
    EXPECT_NEAR(ps.savings.thisUnit, 201.88, 1e-9);
    EXPECT_NEAR(ps.savings.allUnits, 598.60, 1e-9);
    expectRowStarts(ps.console, 19, "\xB3 Your fuel and maintenance cost savings on this unit is $201.88");
    // Three lines below the box text.
    expectRowStarts(ps.console, 23, " Do you want a printout of this calculation [Y/N]? <N> ");
    // Left standing: where the printout went.
    expectRowStarts(ps.console, 25, " Printed to PRINTOUT.TXT in " + currentFolder().substr(0, 40));
    // An attribute byte has the text colour in its low four bits and the background above them,
    // here yellow on light grey.
    EXPECT_EQ(cellAttr(ps.console, 2, 25), Yellow | LightGrey << 4);
    // The message is followed by a pause of at least a second, measured on the program's own
    // clock.
    EXPECT_GE(clockMillis(ps.clock) - before, 1000);
    ASSERT_TRUE(commitWriter(ps.printoutStream));
    std::string bytes = readFileBytes("PRINTOUT.TXT");
    EXPECT_NE(bytes.find(" Your fuel and maintenance cost savings on this unit is $201.88"), std::string::npos);
    // A form feed ends the printout, so a printer ejects the page.
    EXPECT_EQ(bytes.back(), '\f');
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST(SavingsCalculator, PrintoutAnsweredNoOrFileClosedWritesNothing) {
    for (const char* last : {"n", "y"}) {
        TempFolder folder;
        auto rig = rigInViewerWindow();
        ProgramState& ps = rig->ps();
        viewedHeater(ps);
        // Two ways to print nothing: "n" with the file open, and "y" with no file open.
        const bool open = std::string(last) == "n";
        if (open) {
            ASSERT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"));
        }
        typeText(rig->terminal, std::string("y\r\r\r\r\r") + last);
        const std::int64_t before = clockMillis(ps.clock);
        offerSavings(ps);
        if (open) {
            ASSERT_TRUE(commitWriter(ps.printoutStream));
            EXPECT_EQ(readFileBytes("PRINTOUT.TXT"), "");
            EXPECT_FALSE(screenContains(ps.console, "Printing Savings Calculation"));
        } else {
            // Not open: the message and the pause all the same.
            expectRowStarts(ps.console, 25, " Printing Savings Calculation ...");
            EXPECT_GE(clockMillis(ps.clock) - before, 1000);
            // Answering yes must not open the file by itself.
            EXPECT_FALSE(writerIsOpen(ps.printoutStream));
        }
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    }
}

TEST(SavingsCalculator, EscInsideKeepsEarlierAnswersAndClearsTheAbort) {
    auto rig = rigInViewerWindow();
    ProgramState& ps = rig->ps();
    viewedHeater(ps);
    setInputs(ps.savings.inputs, 'U', 1.10, 1.0, 1.13);
    // Yes, C to switch to Canadian costs, Enter to keep the fuel cost, 2.5 for the engine fuel,
    // then Esc at the maintenance question.
    typeText(rig->terminal, "yc\r2.5\r\x1b");
    offerSavings(ps);
    // The abort ends the calculator alone: offerSavings clears the flag, so whatever runs after it
    // is not stopped as well.
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_EQ(ps.savings.inputs.currency, 'C');
    EXPECT_DOUBLE_EQ(ps.savings.inputs.engineFuelPerHour, 2.5);
    // Converted from 1.13 by the switch to C, before Esc was pressed; Esc does not undo it.
    EXPECT_NEAR(ps.savings.inputs.maintenancePerHour, 1.74, 1e-12);
    // The calculation was not reached, so the savings figure is still zero.
    EXPECT_DOUBLE_EQ(ps.savings.thisUnit, 0.0);
    EXPECT_FALSE(screenContains(ps.console, "Cost Savings Calculation"));
    EXPECT_FALSE(screenContains(ps.console, "printout of this calculation"));
    EXPECT_FALSE(screenContains(ps.console, "Enter heater model"));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

}  // namespace
