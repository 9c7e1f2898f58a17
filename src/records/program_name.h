// The program's name line: its version, and the maker with the year, as the banner and
// every printed page show them.
#pragma once

constexpr double ProgramVersion = 6.0;
constexpr char ProgramVersionLetter = 'd';

inline constexpr const char* MakerName = "Velthar Heater Systems, service software (c)";
inline constexpr int MakerYear = 2006;
