// The savings estimate: the result box on the screen and the page of the printout file.
#include "savings/savings_result.h"

#include "frame/printout_stream.h"
#include "console/colour_roles.h"
#include "frame/program_state.h"

namespace {

// Turns the answers to the savings questions and the two hour totals in the viewed file's header
// into two amounts, one for this unit and one for all units. showSavings computes them, stores
// them in ps.savings and draws the result box. printSavings does not calculate: it puts the stored
// amounts on a page next to the inputs, so showSavings has to run after a change of inputs and
// before the printout.
constexpr std::uint8_t FrameTopLeft = 0xD5, FrameTopRight = 0xB8, FrameHorizontal = 0xCD, FrameVertical = 0xB3,
                       FrameTeeLeft = 0xC6, FrameTeeRight = 0xB5, FrameBottomLeft = 0xD4, FrameBottomRight = 0xBE;
// With the two border characters a row is 78 + 2 = 80 columns, the full width of the screen.
constexpr int FrameInnerWidth = 78;
constexpr int BoxTopRow = 2, BoxDividerRow = 9, BoxBottomRow = 12;
constexpr int TextColumn = 3;

std::string frameRow(std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
    std::string row(1, static_cast<char>(left));
    row.append(FrameInnerWidth, static_cast<char>(fill));
    row.push_back(static_cast<char>(right));
    return row;
}

void drawFrame(Console& c) {
    const std::string top = frameRow(FrameTopLeft, FrameHorizontal, FrameTopRight);
    const std::string side = frameRow(FrameVertical, ' ', FrameVertical);
    const std::string divider = frameRow(FrameTeeLeft, FrameHorizontal, FrameTeeRight);
    const std::string bottom = frameRow(FrameBottomLeft, FrameHorizontal, FrameBottomRight);
    for (int row = BoxTopRow; row <= BoxBottomRow; ++row) {
        const std::string* text = &side;
        if (row == BoxTopRow) text = &top;
        else if (row == BoxDividerRow) text = &divider;
        else if (row == BoxBottomRow) text = &bottom;
        gotoXY(c, 1, row);
        printText(c, "%s", text->c_str());
    }
}

}  // namespace

void showSavings(ProgramState& ps) {
    // After an abort the amounts from an earlier calculation stay as they were.
    if (ps.abortRequested) return;
    const SavingsInputs& in = ps.savings.inputs;
    // T is the idling time and H the heater's running time in the formula shown below. With T =
    // 100, H = 40, engine fuel 1, fuel cost 3, maintenance 0.5 and heater fuel 0.1, it gives 100 x
    // (1 x 3 + 0.5) - 40 x 0.1 x 3 = 338.
    const double T = leadingNumber(ps.view.fileHeader.totalHours);
    const double H = leadingNumber(ps.view.fileHeader.flameHours);
    SavingsResults r = computeSavings(in, T, H, ps.index.fleetTotalHours, ps.index.fleetFlameHours);
    ps.savings.thisUnit = r.thisUnit;
    ps.savings.allUnits = r.allUnits;

    Console& c = ps.console;
    clearWindow(c);
    useColours(c, ColourRole::Heading);
    drawFrame(c);
    // The title is written over the top border, so the frame has to be drawn first.
    gotoXY(c, 2, BoxTopRow);
    printText(c, " Cost Savings Calculation ");
    gotoXY(c, TextColumn, 4);
    printText(c, "Savings = operating hours x ((engine fuel/hr x fuel costs)");
    gotoXY(c, TextColumn, 5);
    printText(c, "        + maintenance costs/hr idling) - (heater fuel x fuel costs)");
    gotoXY(c, TextColumn, 7);
    // The choice changes the unit labels; the figures are printed as stored, without conversion.
    if (inLitres(in))
        printText(c, "Savings = %4.2f hrs idling x ((%4.2f l/hr x $%4.2f/l)", T, in.engineFuelPerHour, in.fuelCost);
    else
        printText(c, "Savings = %4.2f hrs idling x ((%4.2f gal/hr x $%4.2f/gal)", T, in.engineFuelPerHour, in.fuelCost);
    gotoXY(c, TextColumn, 8);
    if (inLitres(in))
        printText(c, "        + $%4.2f/hr) - (%4.2f hrs x %4.2f l/hr x $%4.2f/l)\r\n", in.maintenancePerHour, H,
                  in.heaterFuelPerHour, in.fuelCost);
    else
        printText(c, "        + $%4.2f/hr) - (%4.2f hrs x %4.2f gal/hr x $%4.2f/gal)\r\n", in.maintenancePerHour, H,
                  in.heaterFuelPerHour, in.fuelCost);
    useColours(c, ColourRole::Result);
    gotoXY(c, TextColumn, 10);
    printText(c, "Your fuel and maintenance cost savings on this unit is $%4.2f", ps.savings.thisUnit);
    gotoXY(c, TextColumn, 11);
    printText(c, "And your cost savings for all %.8s units is $%4.2f", ps.settings.indexName.c_str(),
              ps.savings.allUnits);
    useColours(c, ColourRole::Text);
}

void printSavings(TextWriter& out, const SavingsState& savings, const ViewerState& view, const ConfigState& settings) {
    if (!writerIsOpen(out)) return;
    clearWriterFailure(out);  // this printout is judged by its own writes
    // The hours are read from the header again, so the view must still hold the file the amounts
    // were calculated for.
    const SavingsPage page{savings.inputs,
                           leadingNumber(view.fileHeader.totalHours),
                           leadingNumber(view.fileHeader.flameHours),
                           savings.thisUnit,
                           savings.allUnits,
                           settings.indexName};
    printSavingsPage(out, printedFileOf(view), page);
    finishPrintout(out);
}
