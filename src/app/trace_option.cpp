// Starting and ending the trace of a run, and telling the user when it failed.
#include "app/trace_option.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "frame/screen_frame.h"
#include "sim/trace_format.h"
#include "frame/program_state.h"

namespace {

// The device's path and, when it is a link (vcm-sim, /dev/serial/by-id), what it leads to.
std::string deviceText(const std::string& path) {
    std::string text = traceWord(path);
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr && path != resolved) {
        text += "->";
        text += traceWord(resolved);
    }
    return text;
}

std::string versionWord() {
    char text[16];
    std::snprintf(text, sizeof text, "%4.2f%c", ProgramVersion, ProgramVersionLetter);
    return std::string("VANTOLIX ") + text;
}

}  // namespace

void startTrace(ProgramState& ps) {
    if (ps.options.tracePath.empty()) return;
    std::string header =
        traceHeaderLine(versionWord().c_str(), static_cast<std::int64_t>(std::time(nullptr)),
                        ps.options.simulate ? "simulated" : deviceText(ps.options.com1Path),
                        ps.options.simulate ? "simulated" : deviceText(ps.options.com2Path), ps.options.arguments);
    openTraceLog(ps.trace, ps.options.tracePath, ps.clock, header);
    ps.port.device.trace = &ps.trace;
}

void stopTrace(TraceLog& trace, SerialPort& port) {
    closeTraceLog(trace);
    port.device.trace = nullptr;
}

void tellTraceFailure(ProgramState& ps) {
    if (!ps.trace.failed || ps.trace.failureTold) return;
    ps.trace.failureTold = true;
    // The file is named after the reason: a path too long for the line loses its end.
    char text[80];
    if (ps.options.tracePath.empty())
        std::snprintf(text, sizeof text, "TRACE STOPPED: %s", std::strerror(ps.trace.failureErrno));
    else
        std::snprintf(text, sizeof text, "TRACE STOPPED: %s (%s)", std::strerror(ps.trace.failureErrno),
                      ps.options.tracePath.c_str());
    WindowSave work;
    saveWindow(ps.console, work);
    showStatus(ps.console, text, StatusNotice);
    restoreWindow(ps.console, work);
}

std::string traceArgumentsText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) {
        if (!text.empty()) text += ' ';
        text += traceWord(a);
    }
    return text;
}
