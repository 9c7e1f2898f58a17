// The file shown as the printout reads it, flushing PRINTOUT.TXT after each printout,
// and telling a failed write on the status line.
#include "frame/printout_stream.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "frame/screen_frame.h"
#include "platform/folder_ops.h"
#include "frame/viewer_state.h"

namespace {

constexpr std::size_t StatusTextWidth = 78;  // the status line from its second column
constexpr std::string_view Ellipsis = "...";

// BEFORE, the printout's folder, AFTER: the folder shortened at its start when the whole
// text would not fit on the status line.
std::string textNamingFolder(const TextWriter& out, const std::string& before, const std::string& after) {
    const std::size_t slash = out.targetPath.rfind('/');
    std::string folder = slash == std::string::npos ? currentFolder()
                         : slash == 0               ? "/"
                                                    : out.targetPath.substr(0, slash);
    const std::size_t fixed = before.size() + after.size() + Ellipsis.size();
    if (before.size() + folder.size() + after.size() > StatusTextWidth && fixed < StatusTextWidth)
        folder = std::string(Ellipsis) + folder.substr(folder.size() - (StatusTextWidth - fixed));
    return before + folder + after;
}

// "PRINTOUT.TXT cannot be created in FOLDER: reason".
std::string cannotCreateText(const TextWriter& out) {
    return textNamingFolder(out, "PRINTOUT.TXT cannot be created in ",
                            std::string(": ") + std::strerror(out.lastErrno));
}

void showPrintoutStatus(Console& c, const std::string& text, int kind) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, text.c_str(), kind);
    restoreWindow(c, at);
}

}  // namespace

PrintedFile printedFileOf(const ViewerState& view) {
    return PrintedFile{view.fileHeader, view.fileKind, view.detailed, view.lineTable.lineCount};
}

void finishPrintout(TextWriter& printout) {
    if (writerIsOpen(printout)) flushWriter(printout);
}

void tellPrintoutFailure(Console& c, const TextWriter& out) {
    std::string text;
    if (!writerIsOpen(out) && out.lastErrno != 0) text = cannotCreateText(out);
    else if (writerIsOpen(out) && out.failed) text = "PRINTOUT.TXT could not be written: is the disk full?";
    else return;
    showPrintoutStatus(c, text, StatusAlert);
}

void tellPrintoutResult(Console& c, const TextWriter& out, bool printed) {
    if (!writerIsOpen(out) || out.failed) {
        tellPrintoutFailure(c, out);
        return;
    }
    if (printed) showPrintoutStatus(c, textNamingFolder(out, "Printed to PRINTOUT.TXT in ", ""), StatusNotice);
}

long long printoutMark(const TextWriter& out) {
    if (!writerIsOpen(out)) return -1;
    const off_t written = lseek(out.fd, 0, SEEK_CUR);
    return written < 0 ? -1 : static_cast<long long>(written) + static_cast<long long>(out.pending.size());
}

void retellPrintout(Console& c, const TextWriter& printout, long long mark) {
    if (mark >= 0 && printoutMark(printout) > mark) tellPrintoutResult(c, printout, true);
}
