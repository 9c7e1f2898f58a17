// Text, CSV, JSON Lines and HTML of the report tables.
#include "fleet/report_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "records/record_export.h"
#include "records/summary_report.h"

namespace {

// Turns the same report tables into text, CSV, JSON Lines or HTML, each built up whole in one
// string. Text needs two passes over a table, as the widths must be known before the first line is
// written, while the other forms go row by row. The HTML page adds bars below the table named
// "errors" and one small line chart for each hours series. Cells arrive as text, so a column's
// number flag settles their alignment, and the bars parse their counts back out of the cells.
constexpr int ChartWidth = 640;
constexpr int BarHeight = 18;
constexpr int BarLabelWidth = 220;
constexpr int SeriesWidth = 320;
constexpr int SeriesHeight = 120;
constexpr int SeriesMargin = 28;

// The class names here are repeated in the markup that htmlTable, errorBars, polyline and
// seriesChart write, and the page's heading names the two line colours, so a change here must be
// made there too.
constexpr const char* PageStyle =
    "body{font-family:sans-serif;margin:2em;color:#222;background:#fff}"
    "h1{font-size:1.5em}h2{font-size:1.2em;margin-top:2em}"
    "table{border-collapse:collapse;margin:1em 0}"
    "th,td{border:1px solid #bbb;padding:2px 8px;text-align:left}"
    "td.n{text-align:right}th{background:#e8eef4}"
    "svg{display:block;margin:1em 0}.module{display:inline-block;margin:0 1em 1em 0}"
    ".total{fill:none;stroke:#1f5fa8;stroke-width:2}.flame{fill:none;stroke:#d9601a;stroke-width:2}"
    ".bar{fill:#1f5fa8}.axis{stroke:#888}";

// Width of a UTF-8 text in characters.
std::size_t displayWidth(const std::string& text) {
    // Counts the bytes that are not of the form 10xxxxxx, which only continue a character: "é" is
    // C3 A9 and counts as 1. Padding by size() would put columns with such letters out of line.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width, bool right) {
    // The widths are unsigned, so a text wider than its column must be caught before the
    // subtraction, which would wrap to a huge fill.
    std::string fill(width > displayWidth(text) ? width - displayWidth(text) : 0, ' ');
    return right ? fill + text : text + fill;
}

std::string textTable(const Report& r) {
    // Each width starts from the column's name, so a heading is never wider than its column.
    std::vector<std::size_t> widths;
    for (const ReportColumn& c : r.columns) widths.push_back(displayWidth(c.name));
    for (const auto& row : r.rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    // Pads and joins one line, names and rows alike. With widths 6 and 5, the second a number
    // column, "A1" and "7" give "A1", four spaces of fill, two between the columns, then "7"
    // behind four more. Spaces at the end are dropped, and so are cells beyond the last column,
    // which have no width.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
            out += (i ? "  " : "") + padded(cells[i], widths[i], r.columns[i].number);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    std::vector<std::string> names;
    for (const ReportColumn& c : r.columns) names.push_back(c.name);
    std::string out = r.title + "\n\n" + line(names);
    for (const auto& row : r.rows) out += line(row);
    if (r.rows.empty()) out += "(none)\n";
    return out;
}

std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Cells beyond the last column are left out, as there is no number flag to choose their alignment
// by.
std::string htmlTable(const Report& r) {
    std::string out = "<h2>" + htmlEscaped(r.title) + "</h2>\n<table>\n<tr>";
    for (const ReportColumn& c : r.columns) out += "<th>" + htmlEscaped(c.name) + "</th>";
    out += "</tr>\n";
    for (const auto& row : r.rows) {
        out += "<tr>";
        for (std::size_t i = 0; i < row.size() && i < r.columns.size(); ++i)
            out += (r.columns[i].number ? "<td class=\"n\">" : "<td>") + htmlEscaped(row[i]) + "</td>";
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

// The error ranking as horizontal bars, longest first: name, bar, occurrences.
std::string errorBars(const Report& errors) {
    if (errors.rows.empty()) return "";
    // Starts at 1 so that counts which are all 0 do not lead to a division by zero below.
    double most = 1.0;
    // The count is the third cell, so each row needs at least three; text that is no number counts
    // as 0.
    for (const auto& row : errors.rows) most = std::max(most, std::strtod(row[2].c_str(), nullptr));
    int height = BarHeight * static_cast<int>(errors.rows.size()) + BarHeight;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(ChartWidth) +
                      "\" height=\"" + std::to_string(height) + "\" role=\"img\" aria-label=\"error ranking\">\n";
    int y = 0;
    for (const auto& row : errors.rows) {
        double share = std::strtod(row[2].c_str(), nullptr) / most;
        // The longest bar gets 640 - 220 - 60 = 360 units, the 60 being room for the figure behind
        // it. A count of 5 where the most is 20 gives 90.
        int width = static_cast<int>(share * (ChartWidth - BarLabelWidth - 60));
        out += "<text x=\"0\" y=\"" + std::to_string(y + 13) + "\">" + htmlEscaped(row[0]) + "</text>";
        // At least one unit wide, so that a count such as 1 against 1000, which rounds down to 0,
        // still shows.
        out += "<rect class=\"bar\" x=\"" + std::to_string(BarLabelWidth) + "\" y=\"" + std::to_string(y + 2) +
               "\" width=\"" + std::to_string(std::max(width, 1)) + "\" height=\"" + std::to_string(BarHeight - 4) +
               "\"/>";
        out += "<text x=\"" + std::to_string(BarLabelWidth + width + 6) + "\" y=\"" + std::to_string(y + 13) + "\">" +
               htmlEscaped(row[2]) + "</text>\n";
        y += BarHeight;
    }
    return out + "</svg>\n";
}

// Spreads the values evenly by position, not by date, and scales them so that `top` reaches the
// upper margin. SVG's y grows downwards, hence the subtraction: three values lie at x 28, 160 and
// 292, a value of 0 at y 92, half of `top` at 60 and `top` itself at 28. A single value goes to
// the middle, which also avoids dividing by n - 1 = 0, and a `top` of 0 puts all points on the
// axis.
std::string polyline(const std::vector<double>& values, double top, const char* cssClass) {
    std::string points;
    std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i) {
        double x = SeriesMargin + (n > 1 ? double(i) / double(n - 1) : 0.5) * (SeriesWidth - 2 * SeriesMargin);
        double y = SeriesHeight - SeriesMargin - (top > 0 ? values[i] / top : 0) * (SeriesHeight - 2 * SeriesMargin);
        if (i > 0) points += ' ';
        points.append(number(x)).append(",").append(number(y));
    }
    return "<polyline class=\"" + std::string(cssClass) + "\" points=\"" + points + "\"/>";
}

// One module's total hours (blue) and flame hours (orange) over its downloads.
std::string seriesChart(const HoursSeries& s) {
    // One scale for both lines, so that flame hours can be read against total hours; it is printed
    // beside the serial, as the chart has no other scale.
    double top = 0;
    for (double v : s.totalHours) top = std::max(top, v);
    for (double v : s.flameHours) top = std::max(top, v);
    std::string out = "<div class=\"module\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(SeriesWidth) + "\" height=\"" + std::to_string(SeriesHeight) +
                      "\" role=\"img\" aria-label=\"hours of " + htmlEscaped(s.moduleSerial) + "\">";
    out += "<text x=\"4\" y=\"14\">" + htmlEscaped(s.moduleSerial) + " (" + htmlEscaped(number(top)) + " h)</text>";
    // Must agree with the y that polyline gives a value of 0, or the lines would float off the
    // axis.
    int base = SeriesHeight - SeriesMargin;
    out += "<line class=\"axis\" x1=\"" + std::to_string(SeriesMargin) + "\" y1=\"" + std::to_string(base) +
           "\" x2=\"" + std::to_string(SeriesWidth - SeriesMargin) + "\" y2=\"" + std::to_string(base) + "\"/>";
    out += polyline(s.totalHours, top, "total") + polyline(s.flameHours, top, "flame");
    // front() and back() need at least one date. The last is anchored at its end, so it stops at
    // the right margin however long it is.
    if (!s.dates.empty()) {
        out += "<text x=\"" + std::to_string(SeriesMargin) + "\" y=\"" + std::to_string(SeriesHeight - 8) + "\">" +
               htmlEscaped(s.dates.front()) + "</text>";
        out += "<text x=\"" + std::to_string(SeriesWidth - SeriesMargin) + "\" y=\"" +
               std::to_string(SeriesHeight - 8) + "\" text-anchor=\"end\">" + htmlEscaped(s.dates.back()) + "</text>";
    }
    return out + "</svg></div>\n";
}

}  // namespace

std::string reportsAsText(const std::vector<Report>& reports) {
    std::string out;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i > 0) out += '\n';
        out += textTable(reports[i]);
    }
    return out;
}

std::string reportsAsCsv(const std::vector<Report>& reports) {
    std::string out;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i > 0) out += "\r\n";
        std::vector<std::string> names;
        // The header row is written even for a table without rows.
        for (const ReportColumn& c : reports[i].columns) names.push_back(c.name);
        out += csvLine(names);
        for (const auto& row : reports[i].rows) out += csvLine(row);
    }
    return out;
}

std::string reportsAsJsonLines(const std::vector<Report>& reports) {
    std::string out;
    for (const Report& r : reports) {
        // "report" leads the names just as the report's name leads each row's values, so both
        // lists are shifted by one and stay in step. A report without rows writes nothing at all.
        std::vector<std::string> names = {"report"};
        for (const ReportColumn& c : r.columns) names.push_back(c.name);
        for (const auto& row : r.rows) {
            ExportRow values = {ExportValue{r.name, false}};
            for (std::size_t i = 0; i < row.size(); ++i) values.push_back(ExportValue{row[i], r.columns[i].number});
            out += jsonLine(names, values);
        }
    }
    return out;
}

std::string reportsAsHtml(const std::vector<Report>& reports, const std::vector<HoursSeries>& series) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>VANTOLIX fleet</title><style>" +
        std::string(PageStyle) +
        "</style></head>\n<body>\n"
        "<h1>VANTOLIX fleet</h1>\n";
    for (const Report& r : reports) {
        out += htmlTable(r);
        // The name alone picks the chart, so a report called "errors" must keep its label in the
        // first column and its count in the third.
        if (r.name == "errors") out += errorBars(r);
    }
    if (!series.empty()) {
        out += "<h2>Hours over the downloads (total blue, flame orange)</h2>\n";
        for (const HoursSeries& s : series) out += seriesChart(s);
    }
    return out + "</body></html>\n";
}
