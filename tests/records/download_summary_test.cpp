// The summary of a download on small files whose counts are known by construction: one
// of each kind, a damaged one and an empty one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "records/download_summary.h"

namespace {

// The lines as the viewer holds them: each with its CR LF.
LineTable tableOf(const std::vector<std::string>& lines) {
    LineTable t;
    t.lines.assign(1, std::string());
    for (const std::string& l : lines) t.lines.push_back(l + "\r\n");
    t.lineCount = static_cast<int>(lines.size());
    return t;
}

// Configuration byte 9C: model 7, whose flame limits are 162 and 176.
const std::vector<std::string> HistoryFile = {
    "NORTHERN FREIGHT",
    "12/05/2006",
    "H-778",
    "C12345",
    "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C",
    " , , ,9.500000,101,107,150,62.3,+78.4,24.0,23.7,3,2.25",  // Switched On, flame G
    " , , ,9.000000,004,107,170,62.3,+95.6,23.0,23.5,3,2.2",   // Overheat, flame F, 96 C
    " , , ,8.000000,132,107,180,62.3,-04.9,25.5,25.0,3,2.1",   // 132 is Overheat too; flame O, -5 C
    " , , ,7.000000,014,106,100,62.3,+20.0,12.0,12.5,3,2.0",   // unknown error 14
    " , , ,6.000000,100,103,000,62.3,+20.0,24.0,24.0,3,1.9",   // Powered On
    " , , ,5.500000,102,101,000,62.3,+30.0,24.0,24.1,3,1.8",   // Switched Off
};

const std::vector<std::string> ErrorFile = {
    "SMITH TRUCKING",
    "05/11/2006",
    "",
    "C23456",
    "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0",
    " , , ,2.589,3,7,87,-22.2,-0.2,24.0",  // Coolant Flow, state Error
    " , , ,2.500,3,7,87,-22.2,12.4,23.9",
    " , , ,1.000,13,4,87,-22.2,40.0,12.1",   // Sleeper Fan, First Stage
    " , , ,0.500,14,14,87,-22.2,41.0,13.0",  // unknown error and unknown state
};

TEST(DownloadSummary, HistoryFileCountsEveryErrorEventAndFlameClass) {
    DownloadSummary s = summarizeDownload(tableOf(HistoryFile), FileKind::History);
    EXPECT_EQ(s.header.owner, "NORTHERN FREIGHT");
    EXPECT_EQ(s.header.moduleSerial, "C12345");
    EXPECT_EQ(s.header.modelIndex, 7);
    EXPECT_EQ(s.recordCount, 6);
    EXPECT_EQ(s.unreadableLines, 0);
    EXPECT_DOUBLE_EQ(s.firstHours, 5.5);
    EXPECT_DOUBLE_EQ(s.lastHours, 9.5);

    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].name, "Overheat (4)");
    EXPECT_EQ(s.errors[0].count, 2);
    EXPECT_DOUBLE_EQ(s.errors[0].lastHours, 9.0);  // the latest of 9.0 and 8.0
    EXPECT_EQ(s.errors[1].name, "UEC -  14");      // the viewer's text, its blanks kept
    EXPECT_EQ(s.errors[1].count, 1);

    const std::pair<const char*, int> events[] = {{"Powered On", 1}, {"Switched On", 1}, {"Switched Off", 1},
                                                  {"Cycled On", 0},  {"Cycled Off", 0},  {"Jumper", 0}};
    ASSERT_EQ(s.events.size(), std::size(events));
    for (std::size_t i = 0; i < s.events.size(); ++i) {
        EXPECT_EQ(s.events[i].name, events[i].first);
        EXPECT_EQ(s.events[i].count, events[i].second) << events[i].first;
    }
    EXPECT_TRUE(s.states.empty());

    EXPECT_EQ(s.coolantCelsius.count, 6);
    EXPECT_EQ(s.coolantCelsius.minimum, -5);
    EXPECT_DOUBLE_EQ(s.coolantCelsius.minimumHours, 8.0);
    EXPECT_EQ(s.coolantCelsius.maximum, 96);
    EXPECT_DOUBLE_EQ(s.coolantCelsius.maximumHours, 9.0);
    EXPECT_DOUBLE_EQ(s.coolantCelsius.mean, (78 + 96 - 5 + 20 + 20 + 30) / 6.0);
    EXPECT_EQ(s.coolantFahrenheit.minimum, 23);  // from the rounded Celsius value, as the viewer shows it
    EXPECT_EQ(s.coolantFahrenheit.maximum, 205);
    EXPECT_DOUBLE_EQ(s.inputVoltage.minimum, 12.0);
    EXPECT_DOUBLE_EQ(s.inputVoltage.minimumHours, 7.0);
    EXPECT_DOUBLE_EQ(s.inputVoltage.maximum, 25.5);
    EXPECT_DOUBLE_EQ(s.secondVoltage.minimum, 12.5);
    EXPECT_DOUBLE_EQ(s.secondVoltage.maximum, 25.0);

    EXPECT_TRUE(s.hasFlameClasses);
    EXPECT_EQ(s.flameGood, 4);  // 150, 100 and the two readings of 0
    EXPECT_EQ(s.flameFair, 1);
    EXPECT_EQ(s.flameOver, 1);
}

TEST(DownloadSummary, ErrorFileCountsErrorsAndStates) {
    DownloadSummary s = summarizeDownload(tableOf(ErrorFile), FileKind::Error);
    EXPECT_EQ(s.recordCount, 4);
    ASSERT_EQ(s.errors.size(), 3u);
    const std::pair<const char*, int> errors[] = {{"Coolant Flow (3)", 2}, {"Sleeper Fan (13)", 1}, {"UEC -  14", 1}};
    for (std::size_t i = 0; i < s.errors.size(); ++i) {
        EXPECT_EQ(s.errors[i].name, errors[i].first);
        EXPECT_EQ(s.errors[i].count, errors[i].second);
    }
    EXPECT_DOUBLE_EQ(s.errors[0].lastHours, 2.589);
    ASSERT_EQ(s.states.size(), 3u);
    EXPECT_EQ(s.states[0].name, "First Stage");
    EXPECT_EQ(s.states[1].name, "Error");
    EXPECT_EQ(s.states[1].count, 2);
    EXPECT_EQ(s.states[2].name, "14");  // a state without a name is shown as its number
    EXPECT_TRUE(s.events.empty());
    EXPECT_FALSE(s.hasFlameClasses);
    EXPECT_EQ(s.coolantCelsius.minimum, 0);  // -0.2 rounds to 0, never -0
    EXPECT_FALSE(std::signbit(s.coolantCelsius.minimum));
    EXPECT_EQ(s.coolantCelsius.maximum, 41);
    EXPECT_DOUBLE_EQ(s.inputVoltage.minimum, 12.1);
    EXPECT_EQ(s.secondVoltage.count, 0);  // error files have one input voltage
    ASSERT_EQ(s.points.size(), 4u);
    for (const RecordPoint& p : s.points) EXPECT_TRUE(p.isError);
}

TEST(DownloadSummary, StartAndOldErrorFiles) {
    DownloadSummary start =
        summarizeDownload(tableOf({"A", "01/01/2006", "H1", "C1", "1,2,0.5,1.0,0,0,150,20.0,20.0,24.0",
                                   " , , ,1.000,0,8,87,20.0,20.0,24.0", " , , ,0.900,0,9,87,20.0,25.0,24.2",
                                   " , , ,0.800,0,8,87,20.0,30.0,24.4"}),
                          FileKind::Start);
    EXPECT_EQ(start.recordCount, 3);
    EXPECT_TRUE(start.errors.empty());
    ASSERT_EQ(start.states.size(), 2u);
    EXPECT_EQ(start.states[0].name, "Switched On");
    EXPECT_EQ(start.states[0].count, 2);
    EXPECT_DOUBLE_EQ(start.states[0].lastHours, 1.0);
    EXPECT_EQ(start.states[1].name, "Switched Off");
    EXPECT_DOUBLE_EQ(start.coolantCelsius.mean, 25.0);
    for (const RecordPoint& p : start.points) EXPECT_FALSE(p.isError);

    DownloadSummary old =
        summarizeDownload(tableOf({"A", "01/01/2006", "H1", "C1", "1,2,0.5,1.0,0,0,150,20.0,20.0,24.0",
                                   " , , ,1.000,2,7,87,20.0,20.0,24.0"}),
                          FileKind::OldError);
    ASSERT_EQ(old.errors.size(), 1u);
    EXPECT_EQ(old.errors[0].name, "Flame Out (2)");
}

TEST(DownloadSummary, DamagedFileGivesWhatItHoldsAndCountsTheRest) {
    std::vector<std::string> lines = HistoryFile;
    lines.resize(6);                       // header, summary, one good record
    lines.push_back(" , , ,9.1,004,107");  // cut short
    lines.push_back("garbage without commas");
    lines.push_back(" , , , ,004,107,150,62.3,+78.4,24.0,23.7,3,2.25");   // no hours
    lines.push_back(" , , ,9.2,004,107,150,62.3, , , ,3,2.25");           // no coolant, no voltages
    lines.push_back(" , , ,1e999,004,107,150,62.3,inf,nan,24.0,3,2.25");  // overflowing hours read as 0
    DownloadSummary s = summarizeDownload(tableOf(lines), FileKind::History);
    EXPECT_EQ(s.unreadableLines, 3);
    EXPECT_EQ(s.recordCount, 3);
    EXPECT_EQ(s.errors.at(0).count, 2);
    EXPECT_EQ(s.coolantCelsius.count, 1);  // the blank and the unreadable coolant are left out
    EXPECT_EQ(s.inputVoltage.count, 1);
    EXPECT_EQ(s.secondVoltage.count, 2);
    EXPECT_DOUBLE_EQ(s.firstHours, 0.0);
    for (double x : {s.coolantCelsius.mean, s.coolantFahrenheit.mean, s.inputVoltage.mean, s.secondVoltage.mean,
                     s.firstHours, s.lastHours})
        EXPECT_TRUE(std::isfinite(x));
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_FALSE(s.points[1].hasCoolant);
    EXPECT_FALSE(s.points[1].hasVoltage);
}

TEST(DownloadSummary, EmptyFileHasNoRecordsAndNoReadings) {
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>(HistoryFile.begin(), HistoryFile.begin() + 5), std::vector<std::string>{}}) {
        DownloadSummary s = summarizeDownload(tableOf(lines), FileKind::History);
        EXPECT_EQ(s.recordCount, 0);
        EXPECT_EQ(s.unreadableLines, 0);
        EXPECT_TRUE(s.errors.empty());
        EXPECT_EQ(s.events.size(), 6u);
        for (const CodeCount& e : s.events) EXPECT_EQ(e.count, 0);
        EXPECT_EQ(s.coolantCelsius.count, 0);
        EXPECT_EQ(s.inputVoltage.mean, 0.0);
        EXPECT_EQ(s.flameGood + s.flameFair + s.flameOver, 0);
        EXPECT_TRUE(s.points.empty());
    }
}

}  // namespace
