// Making sure the control module listens: wait for a quiet line, wake it with ESC, poll
// until it answers ACK or NAK; send a command and take its first reply byte; break the
// connection at the end. Every wait is a loop of idle turns that watches for Esc.
#include "link/handshake.h"

#include "console/key_input.h"
#include "frame/serial_port.h"
#include "link/transfer.h"
#include "frame/wire_bytes.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "frame/trace_log.h"
#include "frame/program_state.h"

namespace {

constexpr int ResendTurns = 200;  // turns between two poll bytes, after the one that sends
constexpr int FailedTurnPauseMs = 500;
constexpr int BusyPauseMs = 1000;
constexpr int WakeUpPauseMs = 200;
constexpr long BaseBaud = 38400;
constexpr int MaxBaudIndex = 8;

// What has arrived goes, and so does any reply begun before it.
void dropReplies(ProgramState& ps) {
    flushInput(ps.port, ps.console);
    ps.link.receiveLength = 0;
}

long baudOf(int index) {
    if (index < 0 || index > MaxBaudIndex) index = MaxBaudIndex;
    return BaseBaud >> (MaxBaudIndex - index);
}

void reportNoAnswer(ProgramState& ps) {
    traceEvent(ps.trace, TraceLink, "CONNECTION NOT ESTABLISHED (WFA): no ACK or NAK in 800 turns");
    ps.link.failed = true;
    ps.link.failureReason = NoAnswerReason;
    printLinkError(ps.console, ps.link, NoAnswerReason);
    showStatus(ps.console, StatusContinue, StatusInfo);
}

// Waits until the module stops sending (the rest of an interrupted transfer): one dot for
// every second in which something still came. Esc gives up without a question.
void waitForQuietLine(ProgramState& ps) {
    if (!byteWaiting(ps.port, ps.console)) return;
    printText(ps.console, "\r\n VCM busy ... Please wait ");
    while (byteWaiting(ps.port, ps.console)) {
        if (downloadStopped(ps)) return;
        dropReplies(ps);
        putCharShow(ps.console, '.');
        pauseMillis(ps.console, BusyPauseMs);
        if (escKeyTaken(ps.console)) {
            traceEvent(ps.trace, TraceKey, "Esc (busy wait aborted)");
            ps.abortRequested = true;
        }
    }
}

}  // namespace

void printLinkError(Console& c, LinkState& link, const char* reason) {
    WindowSave current;
    saveWindow(c, current);
    const bool onStatusRow = current.windowTop == ScreenRows - 1;
    if (onStatusRow) restoreWindow(c, link.transferWorkWindow);
    printText(c, "\r\n\r\n *** ERROR *** %s", reason);
    printText(c, "\r\n               Please check your serial cable connection");
    printText(c, "\r\n               and Velthar Control Module power connection\r\n");
    if (!onStatusRow) return;
    saveWindow(c, link.transferWorkWindow);
    restoreWindow(c, current);
}

LinkOutcome establishConnection(ProgramState& ps) {
    ps.link.failureReason.clear();
    ps.link.failureSeen = false;
    ps.link.lost = false;
    if (ps.abortRequested) return LinkOutcome::StoppedByUser;
    printText(ps.console, "\r\n Establishing Connection [Esc to abort] >> ");
    waitForQuietLine(ps);
    if (!downloadStopped(ps)) {
        sendByte(ps.port, ps.console, WireEsc);
        pauseMillis(ps.console, WakeUpPauseMs);
        dropReplies(ps);
        waitForAck(ps, WireEnq);
    }
    if (ps.link.up && !downloadStopped(ps))
        printText(ps.console, " Connected @ %ld baud\r\n", baudOf(ps.link.baudIndex));
    return linkOutcome(ps);
}

namespace {

// A key during the wait: Esc aborts (asking first while the module may still answer);
// any other key is dropped whole.
void takeWaitKey(ProgramState& ps) {
    if (readWholeKey(ps.console) != KeyEsc) return;
    ps.abortRequested = true;
    if (ps.link.failed) {
        ps.link.failureSeen = true;
        traceEvent(ps.trace, TraceKey, "Esc (after the failure)");
        return;
    }
    confirmAbortDownload(ps);
    traceEvent(ps.trace, TraceKey, ps.abortRequested ? "Esc (abort confirmed)" : "Esc (abort declined)");
}

// How a module that stays silent is told: as the link error that ends the download, or,
// when the connection is broken after the download, as a note on a download that stands.
enum class SilenceTold { AsError, AsNote };

// The end of a download whose records all arrived: the module no longer answering is
// worth a note, not an error, and the program goes on at once to what follows.
void noteNoAnswerAtBreak(ProgramState& ps) {
    traceEvent(ps.trace, TraceLink, "CONNECTION NOT ESTABLISHED (WFA) at the break: no ACK or NAK in 800 turns");
    ps.link.failed = true;
    printText(ps.console, "\r\n *** WARNING *** No answer at the end: %s", NoAnswerReason);
    for (const std::string& name : ps.files.saved)
        printText(ps.console, "\r\n               %s was saved: the download is complete", name.c_str());
    printText(ps.console, "\r\n               Please check your serial cable before the next download\r\n");
}

// A wait for the module's answer starts from a link that is down.
void startAwaiting(LinkState& link) {
    link.failed = false;
    link.up = false;
    link.resendCountdown = 0;
}

void awaitAck(ProgramState& ps, std::uint8_t pollByte, SilenceTold told) {
    startAwaiting(ps.link);
    int turns = LinkIdleTurns;
    while (!downloadStopped(ps)) {
        if (!ps.link.failed) pollAck(ps.link, ps.port, ps.console, pollByte);
        else pauseMillis(ps.console, FailedTurnPauseMs);
        if (turns > 0) {
            --turns;
            // An answer in the very last turn still counts: no error for a link that is up.
            if (turns == 0 && !ps.link.up) {
                if (told == SilenceTold::AsNote) {
                    noteNoAnswerAtBreak(ps);
                    return;
                }
                reportNoAnswer(ps);
            }
        }
        if (keyAvailable(ps.console)) {
            takeWaitKey(ps);
            // After the failure only Esc matters: keys typed ahead go together, so a burst
            // of them cannot hold Esc back by half a second each.
            while (ps.link.failed && !downloadStopped(ps) && keyAvailable(ps.console)) takeWaitKey(ps);
        } else {
            idleTurn(ps);
        }
        if (ps.link.up) return;
    }
}

}  // namespace

LinkOutcome waitForAck(ProgramState& ps, std::uint8_t pollByte) {
    awaitAck(ps, pollByte, SilenceTold::AsError);
    return linkOutcome(ps);
}

void pollAck(LinkState& link, SerialPort& port, Console& c, std::uint8_t pollByte) {
    if (link.resendCountdown == 0) {
        sendByte(port, c, pollByte);
        link.resendCountdown = ResendTurns;
        link.up = false;
    } else {
        --link.resendCountdown;
    }
    if (byteWaiting(port, c)) {
        std::uint8_t byte = takeByte(port);
        if (byte == WireAck || byte == WireNak) {
            link.resendCountdown = ResendTurns;
            link.up = true;
        }
    }
}

bool sendCommand(ProgramState& ps, std::uint8_t command) {
    if (!ps.link.up || downloadStopped(ps)) return false;
    while (byteWaiting(ps.port, ps.console)) takeByte(ps.port);
    sendByte(ps.port, ps.console, command);
    int idle = LinkIdleTurns;
    for (;;) {
        if (byteWaiting(ps.port, ps.console)) {
            takeByte(ps.port);
            return true;
        }
        if (escKeyTaken(ps.console)) {
            traceEvent(ps.trace, TraceKey, "Esc (waiting for the reply)");
            // The module may be about to stream a block nobody reads: stop it.
            if (command != WireSyn) sendByte(ps.port, ps.console, WireSyn);
            ps.abortRequested = true;
            return false;
        }
        if (idle == 0) {
            failBlockReception(ps);
            return false;
        }
        idle -= idleTurns(ps, idle);
    }
}

void breakConnection(ProgramState& ps, BreakWait wait) {
    printText(ps.console, "\r\n Breaking Connection\r\n");
    if (wait == BreakWait::None) return startAwaiting(ps.link);
    awaitAck(ps, WireEsc, SilenceTold::AsNote);
}
