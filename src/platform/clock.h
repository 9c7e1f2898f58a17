// Time for every pause and wait. The program runs on the monotonic wall clock; tests run
// on a virtual clock that advances at once, so a download with its pauses takes
// milliseconds and the simulated module's byte timing follows the same clock.
#pragma once
#include <cstdint>

struct CalendarDate {
    int year = 2008;  // four digits
    int month = 3;    // 1-12
    int day = 7;      // 1-31
};

struct Clock {
    bool isVirtual = false;
    std::int64_t virtualMicros = 0;
    CalendarDate virtualDate;  // the "local date" a virtual clock reports
};

Clock makeRealClock();
Clock makeVirtualClock();

// Monotonic time since an arbitrary start.
std::int64_t clockMicros(const Clock& clock);
std::int64_t clockMillis(const Clock& clock);

// Real clock: sleeps. Virtual clock: advances at once.
void sleepMillis(Clock& clock, int ms);
void sleepMicros(Clock& clock, std::int64_t us);

// Today's local date (the virtual date on a virtual clock).
CalendarDate localDate(const Clock& clock);
