// The module's side of a recorded trace, played back: each time the program has sent
// the bytes of the trace's next "> " line, the "< " lines that followed it are sent back,
// with the recorded pacing, 120 characters a second, or at once. A device that went in
// the trace goes at the same point. Like the simulated module it is driven by the bytes
// the program sends and by the clock.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/trace_format.h"

enum class ReplayPacing { Recorded, Line, None };

// The events of a trace that a replay serves, in order.
struct ReplayEvent {
    TraceLineKind kind = TraceLineKind::Sent;  // Sent, Received, Open or Gone
    int lineNumber = 0;
    std::int64_t micros = 0;
    std::vector<std::uint8_t> bytes;
    bool ctrlC = false;  // a lone ETX the user's Ctrl+C sent
};

// A whole trace file's text. False with `error` naming the line and what was expected.
bool parseTraceText(const std::string& text, std::vector<ReplayEvent>& events, std::string& error);

struct ReplayModule {
    std::vector<ReplayEvent> events;
    ReplayPacing pacing = ReplayPacing::Line;
    std::int64_t startMicros = 0;  // the replay's own start, for its notices
    std::size_t next = 0;          // the next event not yet served
    std::size_t matched = 0;       // bytes of events[next] (a Sent line) seen so far
    bool contacted = false;
    bool silent = false;  // the program left the trace
    std::deque<std::uint8_t> outgoing;
    std::deque<std::int64_t> outgoingDue;
    std::int64_t lineFreeMicros = 0;
    bool goneDue = false;  // the device goes at goneMicros
    std::int64_t goneMicros = 0;
    std::vector<std::string> notices;  // for standard error, taken by the caller
};

void replayInit(ReplayModule& m, std::vector<ReplayEvent> events, ReplayPacing pacing, std::int64_t nowMicros);
// The program opened the device: what the module sent before any command goes now.
void replayContact(ReplayModule& m, std::int64_t nowMicros);
void replayHostWrite(ReplayModule& m, const std::uint8_t* bytes, std::size_t count, std::int64_t nowMicros);
bool replayHostRead(ReplayModule& m, std::int64_t nowMicros, std::uint8_t& byte);
// The traced device went away at this point: the replay's device must go now.
bool replayDeviceGone(const ReplayModule& m, std::int64_t nowMicros);
// When the next byte is due (or the device goes); -1 when nothing is pending.
std::int64_t replayNextDue(const ReplayModule& m);
