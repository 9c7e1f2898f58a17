// The charts of a summary: coolant temperature or input voltage against total hours, as
// a grid of text cells that each hold two points (an upper and a lower half), an axis
// line that marks the hours of every error record, and a line with the hours at both
// ends and the chart's title between them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "records/download_summary.h"

enum class ChartReading { Coolant, Voltage };

constexpr int ChartColumns = 72;  // plot cells; with the scale the chart is 78 columns wide
constexpr int ChartRows = 6;      // 12 points high
constexpr std::uint8_t UpperHalf = 1;
constexpr std::uint8_t LowerHalf = 2;

struct Chart {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> cells;  // rows x columns, top row first: UpperHalf | LowerHalf
    std::vector<bool> errorMarks;     // per column: an error record falls on it
    int pointCount = 0;               // records that hold the reading
    double low = 0.0;                 // the scale: the lowest and the highest reading
    double high = 0.0;
    double firstHours = 0.0;  // the hours of the first and the last column
    double lastHours = 0.0;
};

// The column of a record's hours: the first column for the lowest, the last for the
// highest (the middle one when all records share their hours).
int chartColumnOf(double hours, double firstHours, double lastHours, int columns);
Chart drawChart(const DownloadSummary& s, ChartReading reading, int columns = ChartColumns, int rows = ChartRows);

// The characters that draw a chart: code page 437 half blocks on the screen, plain ASCII
// in text for paper and pipes.
struct ChartGlyphs {
    char upper, lower, both, mark, vertical, corner, horizontal;
};
inline constexpr ChartGlyphs ScreenChartGlyphs{'\xdf', '\xdc', '\xdb', '\x04', '\xb3', '\xc0', '\xc4'};
inline constexpr ChartGlyphs PlainChartGlyphs{'\'', '.', ':', '^', '|', '+', '-'};

const char* chartTitle(ChartReading reading);
// rows + 2 lines of 79 characters: a blank, the scale (5 columns), the axis and the plot.
std::vector<std::string> chartLines(const Chart& chart, ChartReading reading, const ChartGlyphs& glyphs);
