// Wall and virtual clocks.
#include "platform/clock.h"

#include <ctime>
#include <time.h>

// Readings and sleeps branch on isVirtual: a virtual clock keeps its time in virtualMicros, which
// the sleeps advance, while a real one asks the system each time.
Clock makeRealClock() { return Clock{}; }

Clock makeVirtualClock() {
    Clock c;
    c.isVirtual = true;
    return c;
}

std::int64_t clockMicros(const Clock& clock) {
    if (clock.isVirtual) return clock.virtualMicros;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::int64_t clockMillis(const Clock& clock) { return clockMicros(clock) / 1000; }

void sleepMicros(Clock& clock, std::int64_t us) {
    if (us <= 0) return;
    if (clock.isVirtual) {
        clock.virtualMicros += us;
        return;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(us / 1000000);
    // The nanosecond part must stay below one second, so whole seconds are split off first:
    // 1,500,000 us becomes 1 s and 500,000,000 ns.
    ts.tv_nsec = static_cast<long>((us % 1000000) * 1000);
    // When a signal interrupts nanosleep, it writes the time left back into ts, so the next turn
    // sleeps just the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void sleepMillis(Clock& clock, int ms) { sleepMicros(clock, static_cast<std::int64_t>(ms) * 1000); }

CalendarDate localDate(const Clock& clock) {
    if (clock.isVirtual) return clock.virtualDate;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CalendarDate d;
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    return d;
}
