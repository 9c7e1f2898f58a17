// The trace of a run (--trace FILE): every exchange with the module and what the program
// made of it, one line per event, each line on disk as soon as it is complete. A trace
// that cannot be written stops; it never holds up the program.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "sim/trace_format.h"

struct TraceLog {
    int fd = -1;  // the trace file; -1 when not tracing
    const Clock* clock = nullptr;
    std::int64_t startMicros = 0;  // the run's start: event times count from here
    bool failed = false;           // a write failed: tracing has stopped
    int failureErrno = 0;
    bool failureTold = false;  // the user has been told once
    // Set by the interrupt handler when it wrote Ctrl+C to the device itself: traced at
    // the next event (a handler cannot write a line safely in the middle of another).
    volatile sig_atomic_t* interruptSent = nullptr;
    // The line of the bytes received since the last read that found none. Each byte goes
    // on disk as it comes; the line ends with that read.
    std::string burst;
    bool burstInText = false;
};

// Opens FILE for appending (created with the umask's permissions) and writes the header.
// False, with the trace failed, when it cannot be opened or written.
bool openTraceLog(TraceLog& trace, const std::string& path, const Clock& clock, const std::string& header);
void closeTraceLog(TraceLog& trace);
bool tracing(const TraceLog& trace);

// One event line: the time, `word` and `details` (nothing more when empty).
void traceEvent(TraceLog& trace, const char* word, const std::string& details);
// Printf-formatted details.
void traceEventf(TraceLog& trace, const char* word, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Bytes sent: one line at once.
void traceSent(TraceLog& trace, const std::uint8_t* bytes, std::size_t count);
// Bytes received, on disk at once; they join the line that traceQuietLine ends.
void traceReceived(TraceLog& trace, const std::uint8_t* bytes, std::size_t count);
// A read found nothing waiting: the line of the burst received so far ends.
void traceQuietLine(TraceLog& trace);

// The header line: version, local date and time, the device behind each COM number and
// the options as given.
std::string traceHeaderLine(const char* version, std::int64_t unixSeconds, const std::string& com1,
                            const std::string& com2, const std::string& arguments);
