// Playing a trace back from the module's side.
#include "sim/trace_replay.h"

#include <cstdio>

#include "sim/sim_module.h"

namespace {

// A double, so that the division in notice keeps the fraction of a second.
constexpr double MicrosPerSecond = 1e6;
constexpr std::uint8_t CtrlC = 3;
// Searched for in the text of a line, since parseTraceLine does not keep the details of a key
// event.
constexpr const char* CtrlCEvent = "key Ctrl+C";

bool isByteEvent(const ReplayEvent& e) { return e.kind == TraceLineKind::Sent || e.kind == TraceLineKind::Received; }

std::string lineText(int number, const std::string& what) { return "line " + std::to_string(number) + ": " + what; }

// Splits the text into lines; a last line without its line feed counts (a trace cut off
// by a killed program) and is marked.
std::vector<std::string> linesOf(const std::string& text, bool& lastCut) {
    // A text that ends in a line feed yields no extra empty line, and `lastCut` stays false.
    std::vector<std::string> lines;
    std::size_t at = 0;
    lastCut = false;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
            lastCut = true;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A line cut off by a killed program may end inside a quoted text.
bool parseLastLine(const std::string& text, TraceLine& line, std::string& error) {
    // The line is tried as it stands first, then with a closing quote added: `< "AB` is read as `<
    // "AB"`. If both fail, the error of the first try is reported, as it describes the real text.
    if (parseTraceLine(text, line, error)) return true;
    std::string unused;
    return parseTraceLine(text + "\"", line, unused);
}

// Times in notices count from replayInit, not from the trace's own clock.
void notice(ReplayModule& m, std::int64_t now, const std::string& text) {
    char time[32];
    std::snprintf(time, sizeof time, "%.6f s", static_cast<double>(now - m.startMicros) / MicrosPerSecond);
    m.notices.push_back(std::string(time) + ": " + text);
}

// Made anew for each command, so a program that is slower or faster than the recorded one still
// gets each reply at the recorded distance from its command.
struct Schedule {
    std::int64_t traceMicros;  // the trace time that corresponds to `nowMicros`
    std::int64_t nowMicros;
    std::int64_t burstStart = 0;
    std::int64_t burstBytes = 0;
};

std::int64_t dueFor(ReplayModule& m, Schedule& s, const ReplayEvent& e) {
    switch (m.pacing) {
    // Everything is due at once.
    case ReplayPacing::None: return s.nowMicros;
    case ReplayPacing::Recorded: {
        // With a command at 2.000000 in the trace and its reply at 2.050000, a command arriving at
        // 10.000000 now gets its reply at 10.050000.
        std::int64_t due = s.nowMicros + (e.micros - s.traceMicros);
        // Never earlier than the byte queued before it. replayHostRead looks only at the front of
        // the queue, so the due times must not go backwards.
        return due < m.lineFreeMicros ? m.lineFreeMicros : due;
    }
    case ReplayPacing::Line: break;
    }
    // The burst begins when the line is free, so a reply does not overlap one still being sent.
    // Counting from the burst's start keeps rounding from adding up: bytes are due after 8333,
    // 16666 and 25000 microseconds, not 24999.
    if (s.burstBytes == 0) s.burstStart = m.lineFreeMicros > s.nowMicros ? m.lineFreeMicros : s.nowMicros;
    return simByteArrival(s.burstStart, ++s.burstBytes);
}

// Queues everything the module sent up to the program's next command (or the device's
// end).
void serveUntilNextCommand(ReplayModule& m, Schedule s) {
    while (m.next < m.events.size()) {
        const ReplayEvent& e = m.events[m.next];
        // The command is left as the next event for expects to match; everything before it has
        // been queued.
        if (e.kind == TraceLineKind::Sent) return;
        ++m.next;
        if (e.kind == TraceLineKind::Gone) {
            m.goneDue = true;
            // dueFor is called for recorded pacing only: with line pacing it would count a byte
            // that does not exist. Otherwise the device goes when the last queued byte has
            // arrived.
            m.goneMicros = m.pacing == ReplayPacing::Recorded ? dueFor(m, s, e) : m.lineFreeMicros;
            if (m.goneMicros < s.nowMicros) m.goneMicros = s.nowMicros;
            // Looks for the first byte line after the device's end, to give one notice at most.
            for (std::size_t k = m.next; k < m.events.size(); ++k) {
                if (!isByteEvent(m.events[k])) continue;
                notice(m, s.nowMicros,
                       lineText(m.events[k].lineNumber,
                                "the trace goes on after the device went; the replay ends with it"));
                break;
            }
            return;
        }
        if (e.kind != TraceLineKind::Received) continue;
        for (std::uint8_t byte : e.bytes) {
            std::int64_t due = dueFor(m, s, e);
            m.outgoing.push_back(byte);
            m.outgoingDue.push_back(due);
            m.lineFreeMicros = due;
        }
    }
}

void leaveTrace(ReplayModule& m, const std::uint8_t* bytes, std::size_t count, std::int64_t now) {
    std::string expected;
    if (m.next < m.events.size() && m.events[m.next].kind == TraceLineKind::Sent) {
        const ReplayEvent& e = m.events[m.next];
        // Shows just the part of the command still to come, as the first `matched` bytes did
        // arrive.
        expected =
            lineText(e.lineNumber, "> " + traceBytesText(e.bytes.data() + m.matched, e.bytes.size() - m.matched));
    } else {
        expected = m.goneDue ? "nothing (the device went)" : "nothing (end of the trace)";
    }
    notice(m, now,
           "expected " + expected + "; received > " + traceBytesText(bytes, count) +
               "; the module is silent from here on");
    // replayHostWrite ignores all bytes once this is set. Replies still queued are dropped as
    // well, so nothing from the trace reaches the program after the mismatch.
    m.silent = true;
    m.outgoing.clear();
    m.outgoingDue.clear();
}

// Indexing is in range because parseTraceText yields no command without bytes and `matched` goes
// back to 0 when a command is complete.
bool expects(const ReplayModule& m, std::uint8_t byte) {
    return m.next < m.events.size() && m.events[m.next].kind == TraceLineKind::Sent &&
           m.events[m.next].bytes[m.matched] == byte;
}

// A Ctrl+C changes nothing for the module: one the trace did not have is let pass, and
// one the trace had but the program does not send is passed over. True when `byte` is
// to be skipped; the trace may have moved on.
bool skipCtrlC(ReplayModule& m, std::uint8_t byte, std::int64_t now) {
    // Called only after expects has failed, so a byte 3 that the trace does have at this point, as
    // a command or as Ctrl+C, never gets here.
    if (byte == CtrlC) {
        notice(m, now, "received > ETX (Ctrl+C) that the trace did not have: let pass");
        return true;
    }
    if (m.next < m.events.size() && m.events[m.next].ctrlC) {
        notice(m, now, lineText(m.events[m.next].lineNumber, "the trace's Ctrl+C did not come: passed over"));
        const ReplayEvent& skipped = m.events[m.next++];
        // What the module sent after the recorded Ctrl+C is queued now, timed from it. The false
        // returned below makes the caller test the same byte again, against the event that is now
        // next.
        serveUntilNextCommand(m, Schedule{skipped.micros, now});
    }
    return false;
}

}  // namespace

bool parseTraceText(const std::string& text, std::vector<ReplayEvent>& events, std::string& error) {
    events.clear();
    bool lastCut = false;
    std::vector<std::string> lines = linesOf(text, lastCut);
    bool headerSeen = false;
    bool ctrlCPressed = false;
    std::int64_t lastMicros = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Counted from 1 with empty lines included, so messages give the line as an editor shows
        // it.
        int number = static_cast<int>(i + 1);
        if (lines[i].empty()) continue;
        TraceLine line;
        std::string why;
        bool cut = lastCut && i + 1 == lines.size();
        if (!(cut ? parseLastLine(lines[i], line, why) : parseTraceLine(lines[i], line, why))) {
            error = lineText(number, why);
            return false;
        }
        if (line.kind == TraceLineKind::Header) {
            headerSeen = true;
            // A further header starts a new run whose clock begins again, so its times may be
            // lower than those before it.
            lastMicros = 0;
            continue;
        }
        if (!headerSeen) {
            error = lineText(number, "expected the header line (" + std::string(TraceMagic) + " " +
                                         std::to_string(TraceFormatVersion) + " ...) before the first event");
            return false;
        }
        // Equal times are allowed. Recorded pacing takes differences between these times, so they
        // must not decrease.
        if (line.micros < lastMicros) {
            error = lineText(number, "expected a time not before " + traceTimeText(lastMicros) + ", found " +
                                         traceTimeText(line.micros));
            return false;
        }
        lastMicros = line.micros;
        if (line.kind == TraceLineKind::Other) {
            // Assigned rather than set, so the mark holds only if the key line is the last such
            // line before the next event.
            ctrlCPressed = lines[i].find(std::string(" ") + CtrlCEvent) != std::string::npos;
            continue;
        }
        // All three must hold, because byte 3 is also a command: without the key line just before
        // it, it stays an ordinary command that the program has to send. This must be worked out
        // before the bytes are moved away below.
        bool ctrlC = ctrlCPressed && line.kind == TraceLineKind::Sent && line.bytes == std::vector<std::uint8_t>{CtrlC};
        ctrlCPressed = false;
        events.push_back(ReplayEvent{line.kind, number, line.micros, std::move(line.bytes), ctrlC});
    }
    // Any non-empty line before a header has already failed above, so here the text had no lines
    // with content.
    if (!headerSeen) {
        error = lineText(1, "expected the header line (" + std::string(TraceMagic) + " ...); the file is empty");
        return false;
    }
    return true;
}

// Queues nothing yet; the first contact does that, so that early bytes are timed from it.
void replayInit(ReplayModule& m, std::vector<ReplayEvent> events, ReplayPacing pacing, std::int64_t nowMicros) {
    m = ReplayModule{};
    m.events = std::move(events);
    m.pacing = pacing;
    m.startMicros = nowMicros;
}

// Runs once. Writing calls it, reading does not, so a program that reads first sees the bytes
// before the first command only if its caller makes contact itself.
void replayContact(ReplayModule& m, std::int64_t nowMicros) {
    if (m.contacted) return;
    m.contacted = true;
    // The module's bytes before the first command count from the port's opening.
    std::int64_t reference = 0;
    for (const ReplayEvent& e : m.events) {
        if (e.kind == TraceLineKind::Open) reference = e.micros;
        if (isByteEvent(e)) {
            // Without an open line to count from, the first byte line is the reference, and if it
            // was received it is due at once.
            if (reference == 0) reference = e.micros;
            break;
        }
    }
    serveUntilNextCommand(m, Schedule{reference, nowMicros});
}

void replayHostWrite(ReplayModule& m, const std::uint8_t* bytes, std::size_t count, std::int64_t nowMicros) {
    replayContact(m, nowMicros);
    for (std::size_t i = 0; i < count && !m.silent; ++i) {
        if (!expects(m, bytes[i]) && skipCtrlC(m, bytes[i], nowMicros)) continue;
        // Tested again because skipCtrlC may have moved the trace on to a command that this byte
        // does match.
        if (!expects(m, bytes[i])) {
            leaveTrace(m, bytes + i, count - i, nowMicros);
            return;
        }
        const ReplayEvent& command = m.events[m.next];
        // `matched` outlives the call, so a command may arrive split over several writes; its
        // reply is timed from its last byte.
        if (++m.matched < command.bytes.size()) continue;
        m.matched = 0;
        ++m.next;
        serveUntilNextCommand(m, Schedule{command.micros, nowMicros});
    }
}

bool replayHostRead(ReplayModule& m, std::int64_t nowMicros, std::uint8_t& byte) {
    if (m.outgoing.empty() || m.outgoingDue.front() > nowMicros) return false;
    byte = m.outgoing.front();
    m.outgoing.pop_front();
    m.outgoingDue.pop_front();
    return true;
}

// Bytes still queued hold this back, so the program can read all that was sent before the device
// went.
bool replayDeviceGone(const ReplayModule& m, std::int64_t nowMicros) {
    return m.goneDue && m.outgoing.empty() && m.goneMicros <= nowMicros;
}

// -1 means that nothing is scheduled. The time returned may already have passed.
std::int64_t replayNextDue(const ReplayModule& m) {
    if (!m.outgoing.empty()) return m.outgoingDue.front();
    return m.goneDue ? m.goneMicros : -1;
}
