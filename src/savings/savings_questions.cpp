// The savings calculator: its opening question, the questions for its inputs in their
// order, and the printout question after the result box.
#include "savings/savings_questions.h"

#include <cstring>
#include <string>

#include "console/key_input.h"
#include "console/line_editor.h"
#include "records/finite_figures.h"
#include "records/heater_models.h"
#include "savings/savings_result.h"
#include "frame/screen_frame.h"
#include "frame/printout_stream.h"
#include "frame/program_state.h"

namespace {

// Runs the savings dialogue on the console and stores the answers in the savings inputs.
// offerSavings drives it: it asks whether to calculate, lets askSavingsInputs put the questions,
// shows the result and offers a printout. The questions share one abort flag; Esc sets it, and
// each later question then returns without asking. Currency has to come first, because it decides
// the default costs, the units named in the prompts and the heater's fuel rate. Changed answers
// are marked in the settings as they are given, so those entered before an Esc are kept.
constexpr int AnswerLineSize = 80;  // room for 79 characters, costs and model names alike
constexpr int PrintPauseMs = 1000;

struct CurrencyDefaults {
    char currency;
    double fuelCost, engineFuelPerHour, maintenancePerHour;
};
// Starting costs for a first choice of currency. Fuel is per litre in the C row and per US gallon
// in the U row, matching the prompts.
constexpr CurrencyDefaults currencyDefaults[] = {
    {'C', 0.50, 3.8, 1.74},
    {'U', 1.10, 1.0, 1.13},
};

// Factors of a switch of currency, by the currency switched to.
struct CurrencySwitch {
    char to;
    double fuelCost, engineFuelPerHour, maintenancePerHour;
};
constexpr CurrencySwitch currencySwitches[] = {
    {'U', 1.9252431085342285, 0.2641719674973378, 0.6494252873563218},
    {'C', 0.5194149224932656, LitresPerUsGallon, 1.5398230088495577},
};

bool isCurrency(char letter) { return letter == 'C' || letter == 'U'; }
bool isEnter(int key) { return key == KeyEnter || key == KeyLineFeed; }
bool isExtendedLead(int key) { return key == ExtendedLeadZero || key == ExtendedLeadE0; }

// A one-key answer without echo, upper-cased. An extended key's second code is taken
// with it, so it cannot reach the next question as a letter (Down arrow's 80 is "P").
int readAnswerKey(Console& c) {
    const int key = readKey(c);
    if (isExtendedLead(key)) readKey(c);
    return upperKey(key);
}

// Fills the costs and the currency only. The heater's fuel rate is left for acceptModel, which
// needs the currency set here.
void loadDefaults(SavingsInputs& in, char letter) {
    for (const CurrencyDefaults& d : currencyDefaults) {
        if (d.currency != letter) continue;
        in.fuelCost = d.fuelCost;
        in.engineFuelPerHour = d.engineFuelPerHour;
        in.maintenancePerHour = d.maintenancePerHour;
        in.currency = letter;
    }
}

// Converts the user's own figures instead of loading the defaults, so a fuel cost of 0.50 per
// litre becomes about 0.96 per gallon and not the default 1.10.
void switchCurrency(SavingsInputs& in, char letter) {
    for (const CurrencySwitch& s : currencySwitches) {
        if (s.to != letter) continue;
        // A cost too large to convert (a damaged configuration) becomes 0, never inf.
        in.fuelCost = finiteOrZero(in.fuelCost * s.fuelCost);
        in.engineFuelPerHour = finiteOrZero(in.engineFuelPerHour * s.engineFuelPerHour);
        in.maintenancePerHour = finiteOrZero(in.maintenancePerHour * s.maintenancePerHour);
        in.currency = letter;
    }
}

void abortAtQuestion(Console& c, bool& abortRequested) {
    printText(c, "\r\n");
    abortRequested = true;
}

// One cost question: the prompt is already printed; an empty line keeps the value.
void readCost(Console& c, ConfigState& settings, bool& abortRequested, double& value) {
    std::string line;
    editLine(c, line, AnswerLineSize, EditorIgnoresExtendedKeys);
    // Esc is tested before anything is stored, so the old value survives an abort.
    if (isEscResult(line)) {
        abortAtQuestion(c, abortRequested);
        return;
    }
    if (line.empty()) return;
    // `value` refers straight into the savings inputs, so the answer takes effect at once.
    value = leadingNumber(line);
    markSettingsChanged(settings);
}

// Saves the cursor and window around the status message, so that the next output continues where
// the dialogue left off.
void showKeyHelpKeepingCursor(Console& c) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, StatusDefaultHelp, StatusInfo);
    restoreWindow(c, at);
}

// A model from the configuration file outside the table counts as the first model.
int validModelIndex(int index) { return index >= 0 && index < heaterModelCount() ? index : 0; }

int stepModel(int index, int extendedCode) {
    const int count = heaterModelCount();
    switch (extendedCode) {
    case CodeHome:
    case CodeUp:
    case CodePageUp:
    // Adding the count before subtracting keeps the sum from going negative: with 4 models, index
    // 0 steps to (0 + 4 - 1) % 4 = 3, the last one.
    case CodeLeft: return (index + count - 1) % count;
    case CodeRight:
    case CodeEnd:
    case CodeDown:
    case CodePageDown: return (index + 1) % count;
    default: return index;
    }
}

// The first model whose name begins with `typed`, -1 when none does.
int modelByPrefix(const std::string& typed) {
    for (int i = 0; i < heaterModelCount(); ++i)
        if (std::strncmp(heaterModels[i].name, typed.c_str(), typed.size()) == 0) return i;
    return -1;
}

void acceptModel(SavingsState& savings, ConfigState& settings, int index) {
    SavingsInputs& in = savings.inputs;
    in.heaterModelIndex = index;
    // The rate depends on both model and currency, so it is set anew on every acceptance, even
    // when the model stays the same.
    in.heaterFuelPerHour = heaterFuelPerHourOf(index, in.currency);
    markSettingsChanged(settings);
}

void askPrintout(Console& c, TextWriter& printout, const SavingsState& savings, const ViewerState& view,
                 const ConfigState& settings) {
    printText(c, "\r\n\r\n\r\n Do you want a printout of this calculation [Y/N]? <N> ");
    // Only Y prints; Enter or any other key counts as the offered N.
    if (readAnswerKey(c) != 'Y') return;
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, "Printing Savings Calculation ...", StatusNotice);
    restoreWindow(c, at);
    printSavings(printout, savings, view, settings);
    // Keeps the printing notice on the screen for a second before the result message follows.
    pauseMillis(c, PrintPauseMs);
    tellPrintoutResult(c, printout, true);
}

}  // namespace

void offerSavings(ProgramState& ps) {
    printText(ps.console, "\r\n Do you want to calculate Velthar savings [Y/N]? <N> ");
    if (readAnswerKey(ps.console) != 'Y') return;
    askSavingsInputs(ps.console, ps.savings, ps.settings, ps.abortRequested);
    showSavings(ps);
    if (!ps.abortRequested) askPrintout(ps.console, ps.printoutStream, ps.savings, ps.view, ps.settings);
    // Clears the flag so that an Esc inside the calculator ends only this dialogue and does not
    // reach the caller.
    ps.abortRequested = false;
}

void askSavingsInputs(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested) {
    askCurrency(c, savings, settings, abortRequested);
    askFuelCost(c, savings, settings, abortRequested);
    askEngineFuel(c, savings, settings, abortRequested);
    askMaintenanceCost(c, savings, settings, abortRequested);
    printText(c, "\r\n\r\n");
    WindowSave promptLine;
    // Remembers the start of the model prompt, so that askHeaterModel can redraw it in place after
    // each arrow key.
    saveWindow(c, promptLine);
    showStatus(c, StatusDefaultHelp, StatusInfo);
    restoreWindow(c, promptLine);
    askHeaterModel(c, savings, settings, abortRequested, promptLine);
    showKeyHelpKeepingCursor(c);
}

void askCurrency(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested) {
    if (abortRequested) return;
    SavingsInputs& in = savings.inputs;
    // Any value but C or U (a damaged configuration file) counts as no choice yet.
    const bool chosen = isCurrency(in.currency);
    const char offered = chosen ? in.currency : 'U';
    for (;;) {
        printText(c, "\r\n\r\n Canadian costs or US costs [C/U]: <%c> ", offered);
        const int key = upperKey(readKeyEcho(c));
        // A console that can no longer be read must end the loop as Esc does; otherwise the
        // question would repeat forever.
        if (key == KeyEsc || key == -1) {  // -1: the console cannot be read any more
            abortAtQuestion(c, abortRequested);
            return;
        }
        if (!chosen) {
            // F9 arrives as 0, 67: its second code must not be taken for the letter C.
            if (isExtendedLead(key)) readKey(c);
            // On a first choice Enter takes the offered U; any key other than C, U or Enter asks
            // again.
            const char letter = isEnter(key) ? 'U' : static_cast<char>(key);
            if (!isCurrency(letter)) continue;
            loadDefaults(in, letter);
            markSettingsChanged(settings);
            return;
        }
        // Keeping the current currency changes nothing, so the costs are not converted and the
        // settings are not marked as changed.
        if (isEnter(key) || key == in.currency) return;
        if (isCurrency(static_cast<char>(key))) {
            switchCurrency(in, static_cast<char>(key));
            markSettingsChanged(settings);
            return;
        }
        readKey(c);  // the key after an unexpected one is swallowed
    }
}

void askFuelCost(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested) {
    if (abortRequested) return;
    if (savings.inputs.currency == 'C')
        printText(c, "\r\n\r\n Enter the cost of fuel per litre: <$%4.2f> ", savings.inputs.fuelCost);
    else printText(c, "\r\n\r\n Enter the cost of fuel per US gallon: <$%4.2f> ", savings.inputs.fuelCost);
    readCost(c, settings, abortRequested, savings.inputs.fuelCost);
}

void askEngineFuel(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested) {
    if (abortRequested) return;
    if (savings.inputs.currency == 'C')
        printText(c, "\r\n\r\n Enter engine fuel consumption per hour of idling in litres: <%4.2f> ",
                  savings.inputs.engineFuelPerHour);
    else
        printText(c, "\r\n\r\n Enter engine fuel consumption per hour of idling in US gallons: <%4.2f> ",
                  savings.inputs.engineFuelPerHour);
    readCost(c, settings, abortRequested, savings.inputs.engineFuelPerHour);
}

void askMaintenanceCost(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested) {
    if (abortRequested) return;
    printText(c, "\r\n\r\n Enter additional engine maintenance costs per hour of idling: <$%4.2f> ",
              savings.inputs.maintenancePerHour);
    readCost(c, settings, abortRequested, savings.inputs.maintenancePerHour);
}

void askHeaterModel(Console& c, SavingsState& savings, ConfigState& settings, bool& abortRequested,
                    const WindowSave& promptLine) {
    int current = validModelIndex(savings.inputs.heaterModelIndex);
    while (!abortRequested) {
        // Returns to the saved position and clears the line, so a shorter model name leaves no
        // remains of a longer one.
        restoreWindow(c, promptLine);
        clearToEol(c);
        printText(c, " Enter heater model or select with cursor control keys: <%s> ", heaterModels[current].name);
        std::string line;
        const int result = editLine(c, line, AnswerLineSize, EditorEndsOnExtendedKey);
        if (result == -1) {
            // An extended key ends the editor with -1 and its code in the first character. The
            // unsigned cast keeps codes above 127 from turning negative before stepModel compares
            // them.
            current = stepModel(current, static_cast<unsigned char>(line[0]));
            continue;
        }
        if (isEscResult(line)) {
            abortAtQuestion(c, abortRequested);
            return;
        }
        // An empty line accepts the model on display. Typed text must begin a model name; if it
        // does not, the question is asked again with the same model offered.
        if (!line.empty()) {
            const int found = modelByPrefix(line);
            if (found < 0) continue;
            current = found;
        }
        acceptModel(savings, settings, current);
        return;
    }
}
