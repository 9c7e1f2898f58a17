// VANTOLIX.CFG: whatever the file holds, loading, saving and loading again gives the same
// settings (numbers as the file's six decimals hold them), and saving those gives the
// same bytes. The savings box and its printout, computed from the loaded costs and any
// hours, show only finite figures.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_file.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "records/heater_models.h"
#include "savings/savings_result.h"

namespace {

constexpr const char* Name = "config";
constexpr const char* PrintoutName = "PRINTOUT.TXT";

// The texts are copies of their own, so a snapshot taken from one ProgramState stays as it was
// while that state is saved or another one is loaded.
struct Settings {
    int coolantMode, comPort, heaterModelIndex;
    double fuelCost, engineFuelPerHour, maintenancePerHour;
    char currency;
    std::string moduleSerial, downloadFolder, ownerName, heaterSerial;
};

// The values are matched to the members by position. Three doubles stand in a row, so a swap here
// or in the struct would still compile and would mislabel the costs.
Settings settingsOf(const ProgramState& ps) {
    return Settings{ps.download.coolantMode,
                    ps.comPort,
                    ps.savings.inputs.heaterModelIndex,
                    ps.savings.inputs.fuelCost,
                    ps.savings.inputs.engineFuelPerHour,
                    ps.savings.inputs.maintenancePerHour,
                    ps.savings.inputs.currency,
                    ps.files.moduleSerial.str(),
                    ps.settings.downloadFolder.str(),
                    ps.download.ownerName.str(),
                    ps.files.heaterSerial.str()};
}

// A cost as the file keeps it: six decimals, read back in single precision.
double asSaved(double value) {
    // The largest double prints 309 digits before the point; with sign, point, six decimals and
    // the ending zero that is 318 characters, so 400 hold any value.
    char text[400];
    // For example 2.5891234 becomes "2.589123" and then the float nearest to that, while 0.0000004
    // becomes "0.000000" and so 0.
    std::snprintf(text, sizeof text, "%f", value);
    return static_cast<double>(std::strtof(text, nullptr));
}

std::string describe(const Settings& s) {
    char numbers[200];
    std::snprintf(numbers, sizeof numbers, "%d %d %d %g %g %g %c ", s.coolantMode, s.comPort, s.heaterModelIndex,
                  s.fuelCost, s.engineFuelPerHour, s.maintenancePerHour, s.currency);
    return numbers + printable(s.moduleSerial) + "|" + printable(s.downloadFolder) + "|" + printable(s.ownerName) +
           "|" + printable(s.heaterSerial);
}

// Leaves out the three costs, which lose digits in the file; the caller compares them through
// asSaved.
bool sameTexts(const Settings& a, const Settings& b) {
    return a.coolantMode == b.coolantMode && a.comPort == b.comPort && a.heaterModelIndex == b.heaterModelIndex &&
           a.currency == b.currency && a.moduleSerial == b.moduleSerial && a.downloadFolder == b.downloadFolder &&
           a.ownerName == b.ownerName && a.heaterSerial == b.heaterSerial;
}

// Both loads of a round trip pass the same start folder, so a difference between their settings
// cannot come from it.
Settings loadedSettings(ProgramState& ps, const std::string& startFolder) {
    ps.startFolder = startFolder;
    loadConfiguration(ps);
    return settingsOf(ps);
}

void checkRoundTrip(FuzzProgram& program, const std::string& file) {
    writeFileBytes(ConfigFileName, file);
    Settings first = loadedSettings(program.ps, program.folder.path);
    FUZZ_REQUIRE(Name, saveConfiguration(program.ps), "configuration not saved");
    // Kept before the second save, which writes to the same file name.
    const std::string saved = readFileBytes(ConfigFileName);
    // The second load goes into a fresh program. In the first one a setting that the file had lost
    // would still hold its old value and the comparison would miss it.
    auto again = makePortlessRig();
    Settings second = loadedSettings(again->ps(), program.folder.path);
    // An empty module serial is saved as ".", the mark for none.
    if (first.moduleSerial.empty()) first.moduleSerial = ".";
    // Only the first side passes through asSaved, since the second has already been through the
    // file. A cost that is not a number fails here, because it never equals itself.
    bool same = sameTexts(first, second) && asSaved(first.fuelCost) == second.fuelCost &&
                asSaved(first.engineFuelPerHour) == second.engineFuelPerHour &&
                asSaved(first.maintenancePerHour) == second.maintenancePerHour;
    FUZZ_REQUIRE(Name, same, "settings " + describe(first) + " read back as " + describe(second));
    FUZZ_REQUIRE(Name, saveConfiguration(again->ps()), "configuration not saved again");
    FUZZ_REQUIRE(Name, readFileBytes(ConfigFileName) == saved, "the second save wrote other bytes");
}

void checkSavingsBox(ProgramState& ps) {
    std::string screen = screenText(ps.console);
    FUZZ_REQUIRE(Name, !showsNonFinite(screen), "the savings box shows a figure that is not finite:\n" + screen);
}

}  // namespace

void checkConfig(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    // The order of these reads decides which input bytes feed which value, so changing it gives
    // stored inputs another meaning. The file comes last and takes what remains.
    std::string totalHours = in.part();
    std::string flameHours = in.part();
    std::string fleetHours = in.part();
    std::string fleetFlameHours = in.part();
    std::string file = in.rest();
    FuzzProgram program;
    checkRoundTrip(program, file);

    // This is the program of the first load, so the costs, currency and heater model used below
    // come from the input's file.
    ProgramState& ps = program.ps;
    ps.settings.indexName = "FLEET";
    // The hours of the viewed file go in as raw text, those of the fleet as numbers already parsed
    // by leadingNumber.
    ps.view.fileHeader.totalHours = totalHours;
    ps.view.fileHeader.flameHours = flameHours;
    ps.index.fleetTotalHours = leadingNumber(fleetHours);
    ps.index.fleetFlameHours = leadingNumber(fleetFlameHours);
    // The index is used as loaded, so loadConfiguration has to leave it within heaterModels
    // whatever the file says.
    ps.savings.inputs.heaterFuelPerHour = heaterModels[ps.savings.inputs.heaterModelIndex].usGallonsPerHour;
    setWindow(ps.console, 1, 1, 80, 25);
    showSavings(ps);
    checkSavingsBox(ps);
    FUZZ_REQUIRE(Name, openStreamWriter(ps.printoutStream, PrintoutName), "printout not opened");
    printSavings(ps.printoutStream, ps.savings, ps.view, ps.settings);
    // The writer is committed before the printout is read back, so that the check sees all of it.
    commitWriter(ps.printoutStream);
    std::string printout = readFileBytes(PrintoutName);
    FUZZ_REQUIRE(Name, !showsNonFinite(printout), "the savings printout shows a figure that is not finite");
}
