// Writing the report page.
#include "records/summary_report.h"

#include <cstdio>

#include "records/decoding.h"
#include "records/formatted_text.h"
#include "records/heater_models.h"
#include "records/savings_figures.h"

namespace {

// The chart's drawing area in SVG units; the page scales it to its width.
constexpr double ChartWidth = 640.0;
constexpr double ChartHeight = 184.0;
// Dots lie between x 60 and 632. The axis stands 4 units left of that, at 56, and the scale texts
// end at 52, so the left margin must stay wide enough for them.
constexpr double PlotLeft = 60.0;
constexpr double PlotRight = 632.0;
constexpr double PlotTop = 10.0;
// Below the plot come the axis at 142, the error marks from 146 to 156 and the hours text at 178,
// all inside the height of 184. Moving one of them means checking the others.
constexpr double PlotBottom = 140.0;
constexpr double MarkTop = 146.0;  // the error marks under the plot
constexpr double MarkBottom = 156.0;
constexpr double HoursBaseline = 178.0;
constexpr double PointRadius = 3.5;

// Phone first; the print style keeps every file on pages of its own, within the
// printable width of both A4 (210 mm) and Letter (8.5 in).
constexpr const char* Style = R"(
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,Arial,sans-serif;margin:0;padding:0 1rem;color:#111;background:#fff;line-height:1.4}
main{max-width:48rem;margin:0 auto}
h1{font-size:1.5rem;margin:1rem 0 .25rem}
h2{font-size:1.25rem;margin:1.5rem 0 .5rem;border-bottom:2px solid #1a3c8c;color:#1a3c8c}
h3{font-size:1rem;margin:1rem 0 .25rem}
.scroll{overflow-x:auto}
table{border-collapse:collapse;width:100%;font-size:.9rem}
th,td{text-align:left;padding:.2rem .4rem;border-bottom:1px solid #ddd;vertical-align:top}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
.facts th{width:40%;font-weight:600}
figure{margin:.5rem 0}
svg{width:100%;height:auto;display:block}
.axis{stroke:#444;stroke-width:1}
.grid{stroke:#ccc;stroke-width:.5}
.point{fill:#1a3c8c}
.error-mark{stroke:#c00;stroke-width:2}
.scale{font-size:15px;fill:#333}
.savings{background:#eef2fb;padding:.5rem .75rem;border-left:4px solid #1a3c8c}
.note{color:#555;font-size:.85rem}
@media print{
 @page{margin:12mm}
 body{padding:0;font-size:10pt}
 main{max-width:none;width:180mm}
 section.file{break-before:page;page-break-before:always}
 section.file:first-of-type{break-before:auto;page-break-before:auto}
 table,figure,.savings{break-inside:avoid;page-break-inside:avoid}
 .scroll{overflow:visible}
}
)";

// Escapes its text, so callers pass it raw; text that already holds character references would
// show them literally.
std::string cell(const std::string& text, bool number = false) {
    return std::string(number ? "<td class=\"n\">" : "<td>") + htmlEscaped(text) + "</td>";
}

// The name is inserted as markup and must be a fixed text of the program. The value comes from the
// download and is escaped by cell().
std::string factRow(const char* name, const std::string& value) {
    return std::string("<tr><th>") + name + "</th>" + cell(value) + "</tr>\n";
}

std::string factsTable(const DownloadSummary& s) {
    const FileHeader& h = s.header;
    const bool history = s.fileKind == FileKind::History;
    std::string t = "<table class=\"facts\">\n";
    t += factRow("Owner", h.owner);
    t += factRow("Heater serial", h.heaterSerial);
    t += factRow("Control module serial", h.moduleSerial);
    t += factRow("Download date", h.downloadDate);
    t += factRow("Total hours", formatHours(h.totalHours));
    t += factRow("Flame hours", formatHours(h.flameHours));
    // The doubled percent sign prints a single one, so 42.3 becomes "42%".
    t += factRow("Duty cycle", formatted("%.0f%%", h.dutyCycle));
    t += factRow("Total cycles", h.totalCycles);
    // Power hours and the model with its voltage are shown only for a history file.
    if (history) {
        t += factRow("Power hours", formatHours(h.powerHours));
        t += factRow("Model", std::string(modelLabel(h.modelIndex)) + " " + voltageLabel(h.voltageIndex));
    }
    return t + "</table>\n";
}

std::string countsTable(const char* heading, const std::vector<CodeCount>& counts, const char* none) {
    std::string t = std::string("<h3>") + heading + "</h3>\n";
    // An empty list gets a sentence under its heading instead of a table without rows.
    if (counts.empty()) return t + "<p>" + none + "</p>\n";
    t += "<div class=\"scroll\"><table><tr><th>Name</th><th class=\"n\">Count</th><th class=\"n\">Last at (total "
         "hours)</th></tr>\n";
    for (const CodeCount& c : counts)
        t += "<tr>" + cell(c.name) + cell(std::to_string(c.count), true) +
             cell(c.count > 0 ? hoursText(c.lastHours) : "-", true) + "</tr>\n";
    return t + "</table></div>\n";
}

// The name is not escaped because the coolant names carry a degree sign as a character reference,
// which cell() would turn into visible code.
std::string readingRow(const char* name, const ReadingFigures& r, const char* format) {
    // The single cell spans the five figure columns, so the row keeps the table's shape; a new
    // column in readingsTable needs a larger span here.
    if (r.count == 0) return std::string("<tr><td>") + name + "</td><td colspan=\"5\">no readings</td></tr>\n";
    return std::string("<tr><td>") + name + "</td>" + cell(formatted(format, r.minimum), true) +
           cell(hoursText(r.minimumHours), true) + cell(formatted(format, r.mean), true) +
           cell(formatted(format, r.maximum), true) + cell(hoursText(r.maximumHours), true) + "</tr>\n";
}

std::string readingsTable(const DownloadSummary& s) {
    const bool history = s.fileKind == FileKind::History;
    std::string t =
        "<h3>Readings</h3>\n<div class=\"scroll\"><table><tr><th></th><th class=\"n\">Minimum</th>"
        "<th class=\"n\">at hours</th><th class=\"n\">Mean</th><th class=\"n\">Maximum</th>"
        "<th class=\"n\">at hours</th></tr>\n";
    t += readingRow("Coolant (&#176;C)", s.coolantCelsius, "%.1f");
    t += readingRow("Coolant (&#176;F)", s.coolantFahrenheit, "%.1f");
    t += readingRow(history ? "Input voltage (FI)" : "Input voltage", s.inputVoltage, "%.1f");
    if (history) t += readingRow("Input voltage (IN)", s.secondVoltage, "%.1f");
    t += "</table></div>\n";
    if (s.hasFlameClasses)
        t += formatted("<p>Flame readings: G %d, F %d, O %d (by the model's limits)</p>\n", s.flameGood, s.flameFair,
                       s.flameOver);
    return t;
}

double xOf(double hours, const DownloadSummary& s) {
    // With one record, or all records at the same hours, the range is zero; the dot then goes to
    // the middle, x 346, instead of dividing by zero.
    if (!(s.lastHours > s.firstHours)) return (PlotLeft + PlotRight) / 2;
    // Scales the hours linearly over the plot width. With records from 100 to 300 hours, 150 hours
    // lies at 60 + 50/200 × 572 = 203.
    return PlotLeft + (hours - s.firstHours) / (s.lastHours - s.firstHours) * (PlotRight - PlotLeft);
}

// One SVG chart: a dot per record that holds the reading, a red tick under the plot per
// error record, the scale at the left and the hours at both ends.
std::string chartSvg(const DownloadSummary& s, bool coolant) {
    const char* title =
        coolant ? "Coolant temperature (&#176;C) against total hours" : "Input voltage (V) against total hours";
    double low = 0, high = 0;
    int n = 0;
    // The first pass only finds the range of the readings, because the scale must be known before
    // any dot can be placed in the second pass.
    for (const RecordPoint& p : s.points) {
        if (!(coolant ? p.hasCoolant : p.hasVoltage)) continue;
        double v = coolant ? p.coolantCelsius : p.voltage;
        // The first reading sets both ends, so the starting zeros never count: voltages of 12.4
        // and 14.1 give a scale from 12.4 to 14.1, not from 0.
        if (n == 0 || v < low) low = v;
        if (n == 0 || v > high) high = v;
        ++n;
    }
    std::string svg = formatted("<figure><svg class=\"chart %s\" viewBox=\"0 0 %.0f %.0f\" role=\"img\" aria-label=\"",
                                coolant ? "coolant" : "voltage", ChartWidth, ChartHeight);
    // The title holds its degree sign as a character reference, so it goes into the label and the
    // caption without escaping.
    svg += std::string(title) + "\">\n";
    svg += formatted("<line class=\"axis\" x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\"/>", PlotLeft - 4, PlotTop,
                     PlotLeft - 4, PlotBottom);
    svg += formatted("<line class=\"axis\" x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\"/>\n", PlotLeft - 4,
                     PlotBottom + 2, PlotRight, PlotBottom + 2);
    const char* scale = coolant ? "%.0f" : "%.1f";
    // Without a reading there is no scale to write, but the axes, error marks and hours are still
    // drawn, and the caption says that readings are missing.
    if (n > 0) {
        svg +=
            formatted("<text class=\"scale\" x=\"%.0f\" y=\"%.0f\" text-anchor=\"end\">", PlotLeft - 8, PlotTop + 4) +
            formatted(scale, high) + "</text>";
        svg += formatted("<text class=\"scale\" x=\"%.0f\" y=\"%.0f\" text-anchor=\"end\">", PlotLeft - 8, PlotBottom) +
               formatted(scale, low) + "</text>\n";
    }
    for (const RecordPoint& p : s.points) {
        double x = xOf(p.hours, s);
        // The mark is drawn before the test for a reading, so an error record that lacks this
        // reading still shows under the plot.
        if (p.isError)
            svg += formatted("<line class=\"error-mark\" x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\"/>\n", x,
                             MarkTop, x, MarkBottom);
        if (!(coolant ? p.hasCoolant : p.hasVoltage)) continue;
        double v = coolant ? p.coolantCelsius : p.voltage;
        // SVG counts y downward, so the share of the range is subtracted from the bottom. With a
        // range of 20 to 80, a reading of 50 lies at 140 - 30/60 × 130 = 75 and 80 lies at 10.
        // When all readings are equal the dots go to the middle, also 75, which avoids dividing by
        // zero.
        double y =
            high > low ? PlotBottom - (v - low) / (high - low) * (PlotBottom - PlotTop) : (PlotTop + PlotBottom) / 2;
        // The title inside the circle gives the exact hours and value of a dot, with as many
        // decimals as the scale.
        svg += formatted("<circle class=\"point\" cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\"><title>", x, y, PointRadius) +
               hoursText(p.hours) + " h: " + formatted(scale, v) + "</title></circle>\n";
    }
    svg += formatted("<text class=\"scale\" x=\"%.0f\" y=\"%.0f\">", PlotLeft, HoursBaseline) +
           hoursText(s.firstHours) + "</text>";
    // This text is anchored at its end, so it grows leftward from the plot's right edge and stays
    // inside the drawing.
    svg += formatted("<text class=\"scale\" x=\"%.0f\" y=\"%.0f\" text-anchor=\"end\">", PlotRight, HoursBaseline) +
           hoursText(s.lastHours) + "</text>\n";
    svg += std::string("</svg><figcaption>") + title + (n == 0 ? ": no readings" : "") +
           "; red marks: error records</figcaption></figure>\n";
    return svg;
}

// Any currency other than C or U, the '?' of a fresh configuration included, counts as unanswered
// and prevents an estimate.
bool savingsAnswered(const SavingsInputs& in) { return in.currency == 'C' || in.currency == 'U'; }

// The inputs with the fuel of the configured heater model, as the calculator derives it.
SavingsInputs withHeaterFuel(const SavingsInputs& configured) {
    SavingsInputs in = configured;
    // Replaces the stored fuel rate in the copy, so the estimate follows the model and the
    // currency even when the stored rate does not match them. The caller's inputs stay as they
    // are.
    in.heaterFuelPerHour = heaterFuelPerHourOf(in.heaterModelIndex, in.currency);
    return in;
}

// The same figures as the savings box of the program for this heater.
std::string savingsBox(const DownloadSummary& s, const SavingsInputs& configured) {
    if (!savingsAnswered(configured))
        return "<h3>Savings estimate</h3>\n<p class=\"savings\">No savings inputs yet: answer the savings questions "
               "once in the program (they are kept in VANTOLIX.CFG).</p>\n";
    const SavingsInputs in = withHeaterFuel(configured);
    // The header keeps its hours as text, so they are converted here. Both pairs of hours passed
    // to computeSavings are this heater's, and only the result for this unit is used.
    const double T = leadingNumber(s.header.totalHours);
    const double H = leadingNumber(s.header.flameHours);
    const SavingsResults r = computeSavings(in, T, H, T, H);
    const bool litres = inLitres(in);
    const char* unit = litres ? "l" : "gal";
    std::string box =
        "<h3>Savings estimate</h3>\n<div class=\"savings\"><p>Savings = operating hours &#215; ((engine "
        "fuel/hr &#215; fuel costs) + maintenance costs/hr idling) &#8722; (heater fuel &#215; fuel costs)</p>\n";
    // Writes out the formula above with its numbers. With 1000 hours idling, 1.0 gal/hr at $1.10,
    // $1.13 maintenance and a heater using 0.2 gal/hr over 400 hours, it reads 1000 × (1.10 +
    // 1.13) - 400 × 0.2 × 1.10 = 2142. The unit and the fuel cost appear more than once, so the
    // arguments must keep the exact order of the placeholders.
    box += formatted(
        "<p>Savings = %4.2f hrs idling &#215; ((%4.2f %s/hr &#215; $%4.2f/%s) + $%4.2f/hr) &#8722; (%4.2f hrs "
        "&#215; %4.2f %s/hr &#215; $%4.2f/%s)</p>\n",
        T, in.engineFuelPerHour, unit, in.fuelCost, unit, in.maintenancePerHour, H, in.heaterFuelPerHour, unit,
        in.fuelCost, unit);
    box += formatted("<p><strong>Fuel and maintenance cost savings on this unit: $%4.2f</strong></p>\n", r.thisUnit);
    // An index outside the model table falls back to the first entry, which keeps the name lookup
    // below within the table.
    const int model = in.heaterModelIndex >= 0 && in.heaterModelIndex < heaterModelCount() ? in.heaterModelIndex : 0;
    box += std::string("<p class=\"note\">Heater model ") + heaterModels[model].name +
           (litres ? ", Canadian costs" : ", US costs") + ", as set in the program.</p></div>\n";
    return box;
}

// All heaters of the report together, as the savings box's all-units line.
std::string fleetSavings(const std::vector<ReportedFile>& files, const SavingsInputs& configured) {
    // A single file would only repeat its own savings box, and without answered questions there is
    // nothing to compute; both cases add no text to the page.
    if (files.size() < 2 || !savingsAnswered(configured)) return "";
    const SavingsInputs in = withHeaterFuel(configured);
    double hours = 0, flameHours = 0;
    // Adds up the hours of all files and computes once: files of 1200 and 800 total hours are
    // reckoned as 2000 hours, at the same costs and heater model.
    for (const ReportedFile& f : files) {
        hours += leadingNumber(f.summary.header.totalHours);
        flameHours += leadingNumber(f.summary.header.flameHours);
    }
    return formatted(
        "<section class=\"fleet\"><h2>All %d files</h2><p class=\"savings\"><strong>Cost savings for all "
        "of them: $%4.2f</strong></p></section>\n",
        static_cast<int>(files.size()), computeSavings(in, 0, 0, hours, flameHours).allUnits);
}

// Puts one download's parts together in reading order. The file name comes from outside and is
// escaped; the other helpers return finished markup that must not be escaped again.
std::string fileSection(const ReportedFile& f, const SavingsInputs& inputs) {
    const DownloadSummary& s = f.summary;
    std::string html = "<section class=\"file\">\n<h2>" + htmlEscaped(f.fileName) + " &#8212; " +
                       downloadKindTitle(s.fileKind) + "</h2>\n";
    html += factsTable(s);
    // Both branches leave the paragraph open, so that the count of unreadable lines can follow in
    // the same sentence before the full stop and the end tag are added.
    if (s.recordCount > 0)
        html += formatted("<p>%d records from %s to %s total hours", s.recordCount, hoursText(s.firstHours).c_str(),
                          hoursText(s.lastHours).c_str());
    else html += "<p>No records";
    if (s.unreadableLines > 0) html += formatted("; %d lines could not be read", s.unreadableLines);
    html += ".</p>\n";
    html += countsTable("Errors", s.errors, "No errors recorded.");
    // The table follows the file kind: events for a history file, states for the others.
    if (s.fileKind == FileKind::History) html += countsTable("Events", s.events, "No events recorded.");
    else html += countsTable("States", s.states, "No states recorded.");
    html += readingsTable(s);
    html += "<h3>Charts</h3>\n" + chartSvg(s, true) + chartSvg(s, false);
    html += savingsBox(s, inputs);
    return html + "</section>\n";
}

}  // namespace

std::string htmlEscaped(const std::string& text) {
    std::string out;
    // Each input character is handled once and the result is never scanned again, so the ampersand
    // of an added reference is not escaped a second time: "A<B" becomes "A&lt;B".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        // The unsigned cast matters for UTF-8: where char is signed, a byte such as 0xC3 is
        // negative and would pass for a control byte. With the cast, bytes from 0x80 up are copied
        // unchanged. Tabs and line ends do count as control bytes and are replaced.
        default:
            // A control byte has no place in a page: it shows as the replacement character.
            if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') out += "&#xFFFD;";
            else out.push_back(c);
        }
    }
    return out;
}

std::string reportHtml(const std::vector<ReportedFile>& files, const SavingsInputs& inputs) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Velthar heater report</title>\n<style>";
    // The style is appended as it stands and must not go through formatted(), since its percent
    // signs would be read as placeholders.
    html += Style;
    html += "</style>\n</head>\n<body>\n<main>\n<h1>Velthar heater report</h1>\n";
    html += formatted("<p class=\"note\">%d download %s.</p>\n", static_cast<int>(files.size()),
                      files.size() == 1 ? "file" : "files");
    for (const ReportedFile& f : files) html += fileSection(f, inputs);
    // Comes after the last file's section and adds nothing when fleetSavings has no total to give.
    html += fleetSavings(files, inputs);
    return html + "</main>\n</body>\n</html>\n";
}
