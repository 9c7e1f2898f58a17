// One download's exchange with the control module: the polls, the type query, the block
// fetches of the module's kind, and the result on the status row.
#include "link/download_sequence.h"

#include <cstring>

#include "link/handshake.h"
#include "frame/serial_port.h"
#include "link/transfer.h"
#include "frame/wire_bytes.h"
#include "frame/screen_frame.h"
#include "frame/trace_log.h"
#include "console/colour_roles.h"
#include "frame/program_state.h"

namespace {

constexpr int ResultPauseMs = 1000;
constexpr int WorkTop = 5, WorkBottom = 24;

// Poll, command, reply, decode. Every step does nothing once the download stopped.
void fetchBlock(ProgramState& ps, std::uint8_t command, bool first, void (*decode)(ProgramState&)) {
    waitForAck(ps, WireSoh);
    sendCommand(ps, command);
    receiveBlock(ps, first);
    decode(ps);
}

void fetchKind2Blocks(ProgramState& ps) {
    sendByte(ps.port, ps.console, WireEsc);
    waitForAck(ps, WireEnq);
    fetchBlock(ps, CommandHeader, true, decodeHeaderBlock);
    fetchBlock(ps, CommandWordBlock, false, decodeWordBlock);
    fetchBlock(ps, CommandRecordBlock, false, decodeRecordBlock);
}

void fetchHistoryBlocks(ProgramState& ps) {
    fetchBlock(ps, CommandHeader, true, decodeHeaderBlock);
    fetchBlock(ps, CommandHistoryBlock, false, decodeHistoryBlock);
}

void traceModuleKind(TraceLog& trace, const LinkState& link, const DownloadContents& download) {
    if (link.moduleKind == 3)
        traceEventf(trace, TraceKind, "3 (type reply: type code %d, firmware %d, model bits 0x%02X)", download.typeCode,
                    download.firmwareVersion, download.modelBits);
    else if (link.moduleKind == 2) traceEvent(trace, TraceKind, "2 (ACK alone)");
    else traceEvent(trace, TraceKind, "0 (no answer to the type query)");
}

// A download starts from empty images: a short reply must never leave the previous
// module's bytes behind for the file writer.
void clearImages(LinkState& link, DownloadContents& download) {
    std::memset(link.TypeReply, 0, sizeof link.TypeReply);
    std::memset(download.HeaderBlock, 0, sizeof download.HeaderBlock);
    std::memset(download.WordBlock, 0, sizeof download.WordBlock);
    std::memset(download.RecordBlock, 0, sizeof download.RecordBlock);
    std::memset(download.HistoryBlock, 0, sizeof download.HistoryBlock);
}

}  // namespace

LinkOutcome downloadSequence(ProgramState& ps) {
    Console& c = ps.console;
    // From here on the window is the status row, for the progress; link errors go to the
    // work window below what the connection printed.
    saveWindow(c, ps.link.transferWorkWindow);
    showStatus(c, "DOWNLOADING> ", StatusNotice);
    if (ps.link.up && !downloadStopped(ps)) {
        waitForAck(ps, WireEnq);
        if (ps.link.up && !downloadStopped(ps)) {
            ps.link.dataValid = true;
            clearImages(ps.link, ps.download);
            waitForAck(ps, WireSoh);
            ps.link.moduleKind = queryModuleType(ps);
            traceModuleKind(ps.trace, ps.link, ps.download);
            if (ps.link.moduleKind == 2) fetchKind2Blocks(ps);
            else fetchHistoryBlocks(ps);
            showDownloadResult(ps);
        }
    }
    setWindow(c, 1, WorkTop, ScreenColumns, WorkBottom);
    useColours(c, ColourRole::Text);
    clearWindow(c);
    return linkOutcome(ps, true);
}

void showDownloadResult(ProgramState& ps) {
    Console& c = ps.console;
    const char* result = downloadStopped(ps) ? "DOWNLOAD ABORTED" : "DOWNLOAD COMPLETED";
    traceEvent(ps.trace, TraceResult, result);
    if (ps.link.failureSeen) {
        // The user has read the link error and pressed Esc to go on: the notice with the
        // reason follows at once, not a verdict that would call it an abort.
        setWindow(c, 1, WorkTop, ScreenColumns, WorkBottom);
        return;
    }
    showStatus(c, result, downloadStopped(ps) ? StatusAlert : StatusNotice);
    pauseMillis(c, ResultPauseMs);
    if (!ps.link.dataValid) {
        traceEvent(ps.trace, TraceResult, StatusBadData);
        showStatus(c, StatusBadData, StatusAlert);
    }
    pauseMillis(c, ResultPauseMs);
    setWindow(c, 1, WorkTop, ScreenColumns, WorkBottom);
}
