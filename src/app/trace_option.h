// The --trace option: the trace opened with its header at the start of the run, a trace
// that could not be written told once on the status line, the trace closed at the end.
#pragma once
#include <string>
#include <vector>

struct ProgramState;
struct SerialPort;
struct TraceLog;

// Opens options.tracePath, when given, and hands the trace to the serial device.
void startTrace(ProgramState& ps);
// Closes the trace; the port's device no longer writes to it.
void stopTrace(TraceLog& trace, SerialPort& port);
// Once per run, when the trace has failed: the status line says so (the window and the
// colours are kept).
void tellTraceFailure(ProgramState& ps);
// The arguments as one text, each quoted where it needs it.
std::string traceArgumentsText(const std::vector<std::string>& arguments);
