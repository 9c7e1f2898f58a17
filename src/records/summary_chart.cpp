// Plotting a summary's readings into text cells of two points each.
#include "records/summary_chart.h"

#include <cmath>
#include <cstdio>

#include "records/decoding.h"

namespace {

// Places a summary's points on a grid of half cells and renders that grid as text. drawChart goes
// over the points twice, because a level can only be worked out once the lowest and highest
// readings are known. chartLines then works from the Chart alone; the Chart does not record which
// reading it holds, so both calls must be given the same one.
constexpr int ScaleWidth = 5;  // " error" and " hours" take the same room with the axis

bool holdsReading(const RecordPoint& p, ChartReading reading) {
    return reading == ChartReading::Coolant ? p.hasCoolant : p.hasVoltage;
}
double readingOf(const RecordPoint& p, ChartReading reading) {
    return reading == ChartReading::Coolant ? p.coolantCelsius : p.voltage;
}

// The point's level from 0 (the lower half of the bottom row) to 2 x rows - 1.
int levelOf(double value, const Chart& chart) {
    const int top = 2 * chart.rows - 1;
    // Equal readings would divide by zero below, so they share a middle level: 5 of 0 to 11 with 6
    // rows.
    if (!(chart.high > chart.low)) return top / 2;
    double level = std::round((value - chart.low) / (chart.high - chart.low) * top);
    // Written as a negation so that NaN also ends here, before the cast to int, which is undefined
    // for it.
    if (!(level >= 0.0)) return 0;
    return level > top ? top : static_cast<int>(level);
}

std::string scaleText(double value, ChartReading reading) {
    char text[32];
    std::snprintf(text, sizeof text, reading == ChartReading::Coolant ? "%5.0f" : "%5.1f", value);
    std::string s = text;
    // The format pads to at least five characters and this cuts longer texts, so the axis stays in
    // line; 123456 would show as 12345.
    return s.size() > ScaleWidth ? s.substr(0, ScaleWidth) : s;
}

// The hours of both ends with the title centred between them.
std::string hoursLine(const Chart& chart, ChartReading reading) {
    std::string left = hoursText(chart.firstHours);
    std::string right = hoursText(chart.lastHours);
    std::string title = chart.pointCount > 0 ? chartTitle(reading) : std::string(chartTitle(reading)) + ": no readings";
    std::string line(static_cast<std::size_t>(chart.columns), ' ');
    line.replace(0, left.size(), left);
    if (right.size() < line.size()) line.replace(line.size() - right.size(), right.size(), right);
    std::size_t room = line.size() - left.size() - right.size();
    // The title goes in only with a blank to spare on each side. With 72 columns and hours texts
    // of 4 and 6 characters, room is 62, and a 23-character title starts at 4 + 19 = 23.
    if (title.size() + 2 <= room) line.replace(left.size() + (room - title.size()) / 2, title.size(), title);
    return line;
}

}  // namespace

int chartColumnOf(double hours, double firstHours, double lastHours, int columns) {
    if (!(lastHours > firstHours)) return columns / 2;
    // Scaled by columns - 1 so the last hours land on the last column: 200 within 100 to 300 over
    // 72 columns gives 35.5, rounded to 36.
    double at = std::round((hours - firstHours) / (lastHours - firstHours) * (columns - 1));
    if (!(at >= 0.0)) return 0;
    return at > columns - 1 ? columns - 1 : static_cast<int>(at);
}

Chart drawChart(const DownloadSummary& s, ChartReading reading, int columns, int rows) {
    Chart chart;
    chart.columns = columns;
    chart.rows = rows;
    // Columns and rows must be at least 1, as each point's column and row index these arrays.
    chart.cells.assign(static_cast<std::size_t>(columns * rows), 0);
    chart.errorMarks.assign(static_cast<std::size_t>(columns), false);
    chart.firstHours = s.firstHours;
    chart.lastHours = s.lastHours;
    for (const RecordPoint& p : s.points) {
        if (!holdsReading(p, reading)) continue;
        double v = readingOf(p, reading);
        // The first reading sets both ends; otherwise the initial 0.0 would count as a reading and
        // stretch the scale.
        if (chart.pointCount == 0 || v < chart.low) chart.low = v;
        if (chart.pointCount == 0 || v > chart.high) chart.high = v;
        ++chart.pointCount;
    }
    for (const RecordPoint& p : s.points) {
        int column = chartColumnOf(p.hours, s.firstHours, s.lastHours, columns);
        // Marked before the reading is tested, so an error record without this reading still shows
        // on the axis.
        if (p.isError) chart.errorMarks[static_cast<std::size_t>(column)] = true;
        if (!holdsReading(p, reading)) continue;
        int level = levelOf(readingOf(p, reading), chart);
        // Levels count up from the bottom, rows down from the top: of 6 rows, level 7 falls in row
        // 5 - 3 = 2, and being odd takes the upper half.
        int row = rows - 1 - level / 2;
        chart.cells[static_cast<std::size_t>(row * columns + column)] |= level % 2 == 1 ? UpperHalf : LowerHalf;
    }
    return chart;
}

const char* chartTitle(ChartReading reading) {
    return reading == ChartReading::Coolant ? "Coolant temperature (C)" : "Input voltage (V)";
}

std::vector<std::string> chartLines(const Chart& chart, ChartReading reading, const ChartGlyphs& g) {
    std::vector<std::string> lines;
    for (int row = 0; row < chart.rows; ++row) {
        std::string line = " ";
        // Without readings low and high are still 0.0, so the scale stays blank.
        bool labelled = chart.pointCount > 0 && (row == 0 || row == chart.rows - 1);
        line += labelled ? scaleText(row == 0 ? chart.high : chart.low, reading) : std::string(ScaleWidth, ' ');
        line.push_back(g.vertical);
        for (int column = 0; column < chart.columns; ++column) {
            std::uint8_t halves = chart.cells[static_cast<std::size_t>(row * chart.columns + column)];
            line.push_back(halves == (UpperHalf | LowerHalf) ? g.both
                           : halves == UpperHalf             ? g.upper
                           : halves == LowerHalf             ? g.lower
                                                             : ' ');
        }
        lines.push_back(line);
    }
    std::string axis = " error";  // the marks on the axis are the error records
    axis.push_back(g.corner);
    for (int column = 0; column < chart.columns; ++column)
        axis.push_back(chart.errorMarks[static_cast<std::size_t>(column)] ? g.mark : g.horizontal);
    lines.push_back(axis);
    // Seven characters, matching blank, scale and axis, so the hours start under the first plot
    // column.
    lines.push_back(" hours " + hoursLine(chart, reading));
    return lines;
}
