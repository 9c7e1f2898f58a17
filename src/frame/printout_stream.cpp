// The file shown as the printout reads it, flushing PRINTOUT.TXT after each printout,
// and telling a failed write on the status line.
#include "frame/printout_stream.h"

#include <cstring>
#include <string>
#include <string_view>

#include "frame/screen_frame.h"
#include "platform/folder_ops.h"

namespace {

constexpr std::size_t StatusTextWidth = 78;   // the status line from its second column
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
    return textNamingFolder(out, "PRINTOUT.TXT cannot be created in ", std::string(": ") + std::strerror(out.lastErrno));
}

void showPrintoutStatus(ProgramState& ps, const std::string& text, int kind) {
    WindowSave at;
    saveWindow(ps.console, at);
    showStatus(ps.console, text.c_str(), kind);
    restoreWindow(ps.console, at);
}

}  // namespace

PrintedFile printedFileOf(const ProgramState& ps) {
    return PrintedFile{ps.fileHeader, ps.fileKindLetter, ps.detailedView, ps.lineTable.lineCount};
}

void finishPrintout(ProgramState& ps) {
    if (writerIsOpen(ps.printoutStream)) flushWriter(ps.printoutStream);
}

void tellPrintoutFailure(ProgramState& ps) {
    const TextWriter& out = ps.printoutStream;
    std::string text;
    if (!writerIsOpen(out) && out.lastErrno != 0)
        text = cannotCreateText(out);
    else if (writerIsOpen(out) && out.failed)
        text = "PRINTOUT.TXT could not be written: is the disk full?";
    else
        return;
    showPrintoutStatus(ps, text, StatusAlert);
}

void tellPrintoutResult(ProgramState& ps, bool printed) {
    const TextWriter& out = ps.printoutStream;
    if (!writerIsOpen(out) || out.failed) {
        tellPrintoutFailure(ps);
        return;
    }
    if (printed) showPrintoutStatus(ps, textNamingFolder(out, "Printed to PRINTOUT.TXT in ", ""), StatusNotice);
}
