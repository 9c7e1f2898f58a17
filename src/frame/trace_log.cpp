// Writing the trace: one write(2) per line on a file opened for appending, so a killed
// program leaves every line it finished; the first failed write ends the trace.
#include "frame/trace_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "sim/trace_format.h"

namespace {

constexpr mode_t NewFileMode = 0666;  // the umask takes its share
constexpr int MaxWriteTries = 8;      // interrupted or partial writes before giving up

// Setting fd to -1 is what stops the trace: tracing() and writeText test it, so later calls do
// nothing. The error comes in as an argument, so close cannot overwrite it.
void fail(TraceLog& t, int err) {
    t.failed = true;
    t.failureErrno = err;
    if (t.fd >= 0) close(t.fd);
    t.fd = -1;
}

// Continues after a partial write from the first byte not yet written. EINTR is tried again; any
// other error, such as EAGAIN from a full FIFO, ends the trace at once instead of waiting.
void writeText(TraceLog& t, const char* text, std::size_t size) {
    if (t.fd < 0) return;
    std::size_t done = 0;
    for (int tries = 0; done < size; ++tries) {
        // Reached only while bytes remain, so a line completed by the eighth write still counts as
        // written.
        if (tries == MaxWriteTries) return fail(t, EIO);
        ssize_t n = write(t.fd, text + done, size - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR) return fail(t, errno);
    }
}

void writeLine(TraceLog& t, const std::string& line) { writeText(t, line.data(), line.size()); }

// Writes what the burst's line gained since `from`.
void writeBurstFrom(TraceLog& t, std::size_t from) { writeText(t, t.burst.data() + from, t.burst.size() - from); }

std::string timeNow(const TraceLog& t) { return traceTimeText(clockMicros(*t.clock) - t.startMicros); }

// The byte the interrupt handler wrote, as the program's own Ctrl+C is traced.
void traceHandlerInterrupt(TraceLog& t) {
    // The flag must be cleared before traceEvent runs, because traceEvent calls this function
    // again and would otherwise recurse without end.
    if (t.interruptSent == nullptr || *t.interruptSent == 0) return;
    *t.interruptSent = 0;
    constexpr std::uint8_t CtrlC = 3;
    traceEvent(t, TraceKey, "Ctrl+C (sent by the interrupt handler)");
    traceSent(t, &CtrlC, 1);
}

}  // namespace

bool openTraceLog(TraceLog& trace, const std::string& path, const Clock& clock, const std::string& header) {
    // This also resets interruptSent to null, so a caller has to set that pointer after opening.
    trace = TraceLog{};
    trace.clock = &clock;
    trace.startMicros = clockMicros(clock);
    // Non-blocking: a FIFO nobody reads must not hold the program, at the open or later.
    trace.fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, NewFileMode);
    if (trace.fd < 0) {
        fail(trace, errno);
        return false;
    }
    writeLine(trace, header + "\n");
    // The header write may have failed and closed the file, so the result is asked for again here.
    return tracing(trace);
}

void closeTraceLog(TraceLog& trace) {
    traceQuietLine(trace);
    if (trace.fd >= 0) close(trace.fd);
    trace.fd = -1;
}

bool tracing(const TraceLog& trace) { return trace.fd >= 0; }

void traceEvent(TraceLog& trace, const char* word, const std::string& details) {
    if (!tracing(trace)) return;
    // An open burst line is ended first, so the event starts on a line of its own.
    traceQuietLine(trace);
    // Still needed after traceQuietLine, which looks at the interrupt flag only when no burst was
    // open.
    traceHandlerInterrupt(trace);
    std::string line = timeNow(trace) + " " + word;
    if (!details.empty()) line += " " + details;
    writeLine(trace, line + "\n");
}

void traceEventf(TraceLog& trace, const char* word, const char* format, ...) {
    if (!tracing(trace)) return;
    // Longer details are cut to 255 characters.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    traceEvent(trace, word, text);
}

void traceSent(TraceLog& trace, const std::uint8_t* bytes, std::size_t count) {
    if (!tracing(trace) || count == 0) return;
    traceEvent(trace, TraceSent, traceBytesText(bytes, count));
}

void traceReceived(TraceLog& trace, const std::uint8_t* bytes, std::size_t count) {
    if (!tracing(trace) || count == 0) return;
    // Not done inside a burst, since the event line would end it; the interrupt then waits until
    // the burst is over.
    if (trace.burst.empty()) traceHandlerInterrupt(trace);
    // Only what is added from here on is written: with 20 characters already on disk, writing
    // starts at offset 20. For a new burst it is 0, so the time and word go out too.
    std::size_t from = trace.burst.size();
    if (trace.burst.empty()) trace.burst = timeNow(trace) + " " + TraceReceived;
    for (std::size_t i = 0; i < count; ++i) appendTraceByte(trace.burst, trace.burstInText, bytes[i]);
    writeBurstFrom(trace, from);
}

void traceQuietLine(TraceLog& trace) {
    if (trace.burst.empty()) {
        if (tracing(trace)) traceHandlerInterrupt(trace);
        return;
    }
    std::size_t from = trace.burst.size();
    closeTraceText(trace.burst, trace.burstInText);
    trace.burst.push_back('\n');
    writeBurstFrom(trace, from);
    // An empty burst means that no line is open; the next received byte then starts one with a new
    // time.
    trace.burst.clear();
}

std::string traceHeaderLine(const char* version, std::int64_t unixSeconds, const std::string& com1,
                            const std::string& com2, const std::string& arguments) {
    // Stays empty when the local time cannot be worked out.
    char when[64] = "";
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %z", &local);
    return std::string(TraceMagic) + " " + std::to_string(TraceFormatVersion) + " " + version + " " + when +
           " COM1=" + com1 + " COM2=" + com2 + " args:" + (arguments.empty() ? "" : " " + arguments);
}
