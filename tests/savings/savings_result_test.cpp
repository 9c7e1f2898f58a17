// The savings computation, the result box and the savings page of the printout file.
#include <gtest/gtest.h>

#include "savings/savings_result.h"
#include "frame/printout_stream.h"
#include "tests/support/test_support.h"

namespace {

const std::string V = "\xB3";  // code page 437 frame bytes
// The box mixes double horizontals with single verticals, so its corners and joints are the mixed
// code page 437 characters that appear as escapes in the row checks.
const std::string H = "\xCD";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A box row: the side bytes and `text` from column 3 on.
std::string inside(const std::string& text) {
    std::string row = V + " " + text;
    // One side byte, one space and the padded text make 79 bytes, and the right side makes 80, a
    // full screen row. Text longer than 77 bytes would be cut here, so a row that runs over the
    // frame cannot be checked with this helper.
    row.resize(79, ' ');
    return row + V;
}

// Four neighbouring doubles are easy to swap without a compiler message: fuel price, engine burn
// per hour, maintenance per hour, heater burn per hour.
SavingsInputs inputs(char currency, double fuel, double engine, double maintenance, double heaterRate) {
    SavingsInputs in;
    in.currency = currency;
    in.fuelCost = fuel;
    in.engineFuelPerHour = engine;
    in.maintenancePerHour = maintenance;
    in.heaterFuelPerHour = heaterRate;
    return in;
}

struct ComputeCase {
    const char* name;
    SavingsInputs in;
    // T and Hh are the viewed unit's idling and heater hours; sumT and sumH are the same two
    // figures added up over the fleet.
    double T, Hh, sumT, sumH;
    double thisUnit, allUnits;
};

TEST(SavingsComputation, WorkedCases) {
    // The heater rate of 0.32 gallons per hour turned into litres, about 1.2113. With it the
    // Canadian case gives 100 x (3.8 x 0.50 + 1.74) = 364, less 60 x 1.21133216 x 0.50 =
    // 36.3399648, so 327.6600352.
    const double canadianK60 = 0.32 * 3.785413;
    const ComputeCase cases[] = {
        {"US K60", inputs('U', 1.10, 1.0, 1.13, 0.32), 100, 60, 300, 200, 201.88, 598.60},
        {"Canadian K60", inputs('C', 0.50, 3.8, 1.74, canadianK60), 100, 60, 0, 0, 327.6600352, 0.0},
        {"heater burned more than idling", inputs('U', 1.10, 1.0, 1.13, 0.71), 10, 100, 10, 100, -55.80, -55.80},
        {"no hours", inputs('U', 1.10, 1.0, 1.13, 0.32), 0, 0, 0, 0, 0.0, 0.0},
    };
    for (const ComputeCase& k : cases) {
        SavingsResults r = computeSavings(k.in, k.T, k.Hh, k.sumT, k.sumH);
        // The tolerance absorbs binary rounding of the decimal figures but is far below a cent, so
        // a result rounded to cents would fail the Canadian case.
        EXPECT_NEAR(r.thisUnit, k.thisUnit, 1e-7) << k.name;
        EXPECT_NEAR(r.allUnits, k.allUnits, 1e-7) << k.name;
    }
    // The order of the operations shows in the result: idling cost first, then less the
    // heater's fuel, with no rounding in between.
    SavingsInputs in = inputs('U', 1.10, 1.0, 1.13, 0.32);
    SavingsResults r = computeSavings(in, 100, 60, 300, 200);
    // Exact comparison on purpose: regrouping the products, for instance multiplying 0.32 by 1.10
    // before the hours, may change the last bit and fail here.
    EXPECT_EQ(r.thisUnit, 100 * (1.0 * 1.10 + 1.13) - 60 * 0.32 * 1.10);
    EXPECT_EQ(r.allUnits, (1.0 * 1.10 + 1.13) * 300 - 200 * 0.32 * 1.10);
}

TEST(SavingsComputation, AResultThatOverflowsCountsAsZero) {
    SavingsInputs in;
    in.fuelCost = in.engineFuelPerHour = in.maintenancePerHour = 3e38;  // the file's largest
    in.heaterFuelPerHour = 0.32;
    // Idling cost per hour is about 9e76, which the tiny 1e-300 hours keep finite, while 1e308 x
    // 0.32 x 3e38 goes past the range of a double. For the fleet both products overflow, and their
    // difference is not a number.
    SavingsResults r = computeSavings(in, 1e-300, 1e308, 1e308, 1e308);
    EXPECT_EQ(r.thisUnit, 0.0);  // -inf
    EXPECT_EQ(r.allUnits, 0.0);  // inf - inf
    // Only the fleet figure overflows this time, 9e76 x 1e300. The unit's own result must survive,
    // so each result is checked for overflow separately.
    r = computeSavings(in, 2.0, 1.0, 1e300, 0.0);
    EXPECT_EQ(r.allUnits, 0.0);  // inf
    EXPECT_DOUBLE_EQ(r.thisUnit, 2.0 * (9e76 + 3e38) - 0.32 * 3e38);
}

TEST(SavingsComputation, HoursAreTheNumberAtTheStartOfTheText) {
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that cannot continue a decimal number, so a clock time
    // yields its hours. Leading blanks, a sign and an exponent are accepted; words, infinity,
    // hexadecimal and values too large for a double yield 0.
    const Case cases[] = {{"100.000000", 100.0},
                          {"18.333889", 18.333889},
                          {" 7.5", 7.5},
                          {"12:30:00", 12.0},
                          {"", 0.0},
                          {"hours", 0.0},
                          {"-3", -3.0},
                          {"inf", 0.0},
                          {"nan", 0.0},
                          {"0x20", 0.0},
                          {"2e3", 2000.0},
                          {"1e999", 0.0}};
    for (const Case& k : cases) EXPECT_DOUBLE_EQ(leadingNumber(k.text), k.value) << k.text;
}

struct ShownCase {
    const char* name;
    SavingsInputs in;
    const char* totalHours;
    const char* flameHours;
    double sumT, sumH;
    const char* indexName;
    // Numbered within the window, whose first row is screen row 10: row 7 is screen row 16, and
    // row 11 is screen row 20.
    const char* row7;
    const char* row8;
    const char* row10;
    const char* row11;
};

// Beyond the plain figures, the table pins that the index name is cut to eight characters, that an
// empty name leaves two spaces, that a minus sign follows the dollar sign, and that rates are
// rounded only for display (1.2113 shows as 1.21).
const ShownCase shownCases[] = {
    {"US", inputs('U', 1.10, 1.0, 1.13, 0.32), "100.000000", "60.000000", 300, 200, "FLEET",
     "Savings = 100.00 hrs idling x ((1.00 gal/hr x $1.10/gal)",
     "        + $1.13/hr) - (60.00 hrs x 0.32 gal/hr x $1.10/gal)",
     "Your fuel and maintenance cost savings on this unit is $201.88",
     "And your cost savings for all FLEET units is $598.60"},
    {"Canadian", inputs('C', 0.50, 3.8, 1.74, 0.32 * 3.785413), "100.000000", "60.000000", 0, 0, "FLEET",
     "Savings = 100.00 hrs idling x ((3.80 l/hr x $0.50/l)", "        + $1.74/hr) - (60.00 hrs x 1.21 l/hr x $0.50/l)",
     "Your fuel and maintenance cost savings on this unit is $327.66",
     "And your cost savings for all FLEET units is $0.00"},
    {"negative, long index name", inputs('U', 1.10, 1.0, 1.13, 0.71), "10.0", "100.0", 10, 100, "NORTHFLEET22",
     "Savings = 10.00 hrs idling x ((1.00 gal/hr x $1.10/gal)",
     "        + $1.13/hr) - (100.00 hrs x 0.71 gal/hr x $1.10/gal)",
     "Your fuel and maintenance cost savings on this unit is $-55.80",
     "And your cost savings for all NORTHFLE units is $-55.80"},
    {"header texts that are not numbers", inputs('U', 1.10, 1.0, 1.13, 0.32), "", "n/a", 0, 0, "",
     "Savings = 0.00 hrs idling x ((1.00 gal/hr x $1.10/gal)",
     "        + $1.13/hr) - (0.00 hrs x 0.32 gal/hr x $1.10/gal)",
     "Your fuel and maintenance cost savings on this unit is $0.00", "And your cost savings for all  units is $0.00"},
};

// The fleet sums are stored directly, so no index has to be built from files. The hours stay text,
// as in a file header, which makes showSavings go through the number reading as well.
void setUpViewedFile(ProgramState& ps, const ShownCase& k) {
    ps.savings.inputs = k.in;
    ps.view.fileHeader.totalHours = k.totalHours;
    ps.view.fileHeader.flameHours = k.flameHours;
    ps.index.fleetTotalHours = k.sumT;
    ps.index.fleetFlameHours = k.sumH;
    ps.settings.indexName = k.indexName;
    ps.view.fileKind = FileKind::History;
}

TEST(SavingsBox, RowsOnTheScreen) {
    for (const ShownCase& k : shownCases) {
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        setUpViewedFile(ps, k);
        setTextColor(ps.console, White);
        setBackground(ps.console, Black);
        setWindow(ps.console, 1, 10, 80, 24);
        // Gives the window old content on its first row; the blank row 10 expected below proves
        // that the window is cleared before the box is drawn.
        printText(ps.console, "left over from the viewer");
        showSavings(ps);
        const std::string blank = inside("");
        EXPECT_EQ(screenRow(ps.console, 10), std::string(80, ' ')) << k.name;
        // Corner, 26 bytes of title with its spaces, 52 line bytes and corner add up to 80
        // columns.
        EXPECT_EQ(screenRow(ps.console, 11), "\xD5 Cost Savings Calculation " + repeat(H, 52) + "\xB8") << k.name;
        EXPECT_EQ(screenRow(ps.console, 12), blank) << k.name;
        EXPECT_EQ(screenRow(ps.console, 13), inside("Savings = operating hours x ((engine fuel/hr x fuel costs)"))
            << k.name;
        EXPECT_EQ(screenRow(ps.console, 14),
                  inside("        + maintenance costs/hr idling) - (heater fuel x fuel costs)"))
            << k.name;
        EXPECT_EQ(screenRow(ps.console, 15), blank) << k.name;
        EXPECT_EQ(screenRow(ps.console, 16), inside(k.row7)) << k.name;
        EXPECT_EQ(screenRow(ps.console, 17), inside(k.row8)) << k.name;
        EXPECT_EQ(screenRow(ps.console, 18), "\xC6" + repeat(H, 78) + "\xB5") << k.name;
        EXPECT_EQ(screenRow(ps.console, 19), inside(k.row10)) << k.name;
        EXPECT_EQ(screenRow(ps.console, 20), inside(k.row11)) << k.name;
        EXPECT_EQ(screenRow(ps.console, 21), "\xD4" + repeat(H, 78) + "\xBE") << k.name;
        for (int r = 22; r <= 24; ++r) EXPECT_EQ(screenRow(ps.console, r), std::string(80, ' ')) << k.name;
        // Cursor right behind the all-units text, white on black again.
        EXPECT_EQ(whereY(ps.console), 11) << k.name;
        EXPECT_EQ(whereX(ps.console), 3 + static_cast<int>(std::string(k.row11).size())) << k.name;
        EXPECT_EQ(ps.console.foregroundBits, White) << k.name;
        EXPECT_EQ(ps.console.backgroundBits, Black) << k.name;
    }
}

TEST(SavingsBox, ColoursAndResults) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setUpViewedFile(ps, shownCases[0]);
    setWindow(ps.console, 1, 10, 80, 24);
    showSavings(ps);
    // An attribute holds the foreground in the low bits and the background four bits higher; the
    // shift binds tighter than the bitwise or, so no parentheses are needed.
    const int frame = Blue | LightGrey << 4, result = Red | LightGrey << 4, plain = White | Black << 4;
    EXPECT_EQ(cellAttr(ps.console, 1, 11), frame);
    EXPECT_EQ(cellAttr(ps.console, 5, 11), frame);
    EXPECT_EQ(cellAttr(ps.console, 40, 12), frame);
    EXPECT_EQ(cellAttr(ps.console, 3, 16), frame);
    EXPECT_EQ(cellAttr(ps.console, 80, 21), frame);
    EXPECT_EQ(cellAttr(ps.console, 1, 19), frame);
    EXPECT_EQ(cellAttr(ps.console, 3, 19), result);
    // The result text has 62 characters from column 3 on, so column 64 is its last one, the final
    // digit of $201.88.
    EXPECT_EQ(cellAttr(ps.console, 64, 19), result);
    EXPECT_EQ(cellAttr(ps.console, 3, 20), result);
    EXPECT_EQ(cellAttr(ps.console, 80, 20), frame);
    EXPECT_EQ(cellAttr(ps.console, 1, 10), plain);
    EXPECT_EQ(cellAttr(ps.console, 1, 22), plain);
    // The state must keep the unrounded results, not the two decimals shown, because the printout
    // is later made from these same fields.
    EXPECT_EQ(ps.savings.thisUnit, computeSavings(ps.savings.inputs, 100, 60, 300, 200).thisUnit);
    EXPECT_EQ(ps.savings.allUnits, computeSavings(ps.savings.inputs, 100, 60, 300, 200).allUnits);
}

TEST(SavingsBox, NothingAtAllAfterAnAbort) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setUpViewedFile(ps, shownCases[0]);
    // A marker no computation here would produce: if it is still there afterwards, the abort
    // stopped the calculation as well as the drawing.
    ps.savings.thisUnit = 7;
    ps.abortRequested = true;
    setWindow(ps.console, 1, 10, 80, 24);
    printText(ps.console, "kept");
    showSavings(ps);
    EXPECT_EQ(screenRow(ps.console, 10).substr(0, 4), "kept");
    EXPECT_EQ(ps.savings.thisUnit, 7);
}

TEST(SavingsBox, ManyDigitsAreNotCutToTheBox) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // A copy, so the changed hours do not reach the other tests that use the table.
    ShownCase k = shownCases[0];
    k.totalHours = "1237940039285380274899124224";  // 2 to the 90th, exact in a double
    setUpViewedFile(ps, k);
    setWindow(ps.console, 1, 10, 80, 24);
    showSavings(ps);
    // Row 7 runs on past column 80 and wraps onto the start of the next row.
    const std::string row7 = "Savings = 1237940039285380274899124224.00 hrs idling x ((1.00 gal/hr x $1.10/gal)";
    ASSERT_EQ(row7.size(), 81u);
    // Columns 3 to 80 take 78 of the 81 characters, so the text also replaces the right side of
    // the frame.
    EXPECT_EQ(screenRow(ps.console, 16).substr(2), row7.substr(0, 78));
    // Three characters wrap, but only columns 1 and 2 are compared, since the formula's second
    // line starts at column 3 of this row.
    EXPECT_EQ(screenRow(ps.console, 17).substr(0, 2), row7.substr(78, 2));
}

// The bytes printHeaderBlock alone writes for the same state.
std::string headerBlockBytes(ProgramState& ps) {
    TextWriter header;
    EXPECT_TRUE(openStreamWriter(header, "HEADER.TXT"));
    // Taking the header from the program itself lets the page tests compare whole files without
    // spelling out the header's bytes, and keeps them valid when its layout changes.
    printHeaderBlock(header, printedFileOf(ps.view));
    EXPECT_TRUE(commitWriter(header));
    return readFileBytes("HEADER.TXT");
}

std::string printedPage(ProgramState& ps) {
    EXPECT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"));
    setWindow(ps.console, 1, 10, 80, 24);
    // Must come before printSavings: it computes the results and stores them in ps.savings, while
    // printSavings is handed neither the index nor its fleet sums.
    showSavings(ps);
    printSavings(ps.printoutStream, ps.savings, ps.view, ps.settings);
    EXPECT_TRUE(commitWriter(ps.printoutStream));
    return readFileBytes("PRINTOUT.TXT");
}

TEST(SavingsPrintout, CalculationBytesFollowTheHeaderBlock) {
    // Line breaks in the printout are two carriage returns and a line feed, and a form feed ends
    // the page. Text starts one column in, without the frame of the screen box.
    const std::string us =
        "\r\r\n Cost Savings Calculation:\r\r\n"
        "\r\r\n\r\r\n Savings = operating hours x ((engine fuel/hr x fuel costs)"
        "\r\r\n         + maintenance costs/hr idling) - (heater fuel x fuel costs)"
        "\r\r\n\r\r\n Savings = 100.00 hrs idling x ((1.00 gal/hr x $1.10/gal)"
        "\r\r\n         + $1.13/hr) - (60.00 hrs x 0.32 gal/hr x $1.10/gal)\r\r\n"
        "\r\r\n\r\r\n Your fuel and maintenance cost savings on this unit is $201.88"
        "\r\r\n\r\r\n And your cost savings for all FLEET units is $598.60"
        "\r\r\n\f";
    const std::string canadianLong =
        "\r\r\n Cost Savings Calculation:\r\r\n"
        "\r\r\n\r\r\n Savings = operating hours x ((engine fuel/hr x fuel costs)"
        "\r\r\n         + maintenance costs/hr idling) - (heater fuel x fuel costs)"
        "\r\r\n\r\r\n Savings = 100.00 hrs idling x ((3.80 l/hr x $0.50/l)"
        "\r\r\n         + $1.74/hr) - (60.00 hrs x 1.21 l/hr x $0.50/l)\r\r\n"
        "\r\r\n\r\r\n Your fuel and maintenance cost savings on this unit is $327.66"
        "\r\r\n\r\r\n And your cost savings for all NORTHFLE units is $0.00"
        "\r\r\n\f";
    struct Case {
        ShownCase shown;
        const char* indexName;
        // Refers to the strings declared above, which outlive the table; a temporary string must
        // not be bound here.
        const std::string& tail;
    };
    const Case cases[] = {{shownCases[0], "FLEET", us}, {shownCases[1], "NORTHFLEET22", canadianLong}};
    for (const Case& k : cases) {
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        setUpViewedFile(ps, k.shown);
        // Has to follow setUpViewedFile, which would otherwise put the table's own index name
        // back.
        ps.settings.indexName = k.indexName;
        ps.view.fileHeader.owner = "ACME TRUCKING";
        ps.view.fileHeader.moduleSerial = "C12345";
        // Taken after the owner and serial number are set, so both outputs are made from the same
        // header data.
        const std::string header = headerBlockBytes(ps);
        EXPECT_EQ(printedPage(ps), header + k.tail) << k.indexName;
    }
}

TEST(SavingsPrintout, BeginsWithTheFilePrintoutHeader) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setUpViewedFile(ps, shownCases[0]);
    const std::string page = printedPage(ps);
    // The leading space, name and version fill 23 columns, and 27 spaces follow, so the file kind
    // starts in column 51. It comes from FileKind::History in setUpViewedFile.
    const std::string first = "\r VELTHAR VANTOLIX 6.00d" + std::string(27, ' ') + "HISTORY FILE\r\r\n";
    EXPECT_EQ(page.substr(0, first.size()), first);
    EXPECT_NE(page.find(" Total Hours:"), std::string::npos);
    EXPECT_LT(page.find(" Total Hours:"), page.find(" Cost Savings Calculation:"));
}

TEST(SavingsPrintout, ClosedFileGetsNothing) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setUpViewedFile(ps, shownCases[0]);
    ASSERT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"));
    // Committing ends the writer's work on the file, so the call below meets a writer that is no
    // longer open and must leave the file at zero bytes.
    ASSERT_TRUE(commitWriter(ps.printoutStream));
    printSavings(ps.printoutStream, ps.savings, ps.view, ps.settings);
    EXPECT_EQ(readFileBytes("PRINTOUT.TXT"), "");
}

}  // namespace
