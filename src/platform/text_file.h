// Text files as the download folders hold them: every LF is written as CR LF (so "\r\n"
// lands as CR CR LF), and the CR of a CR LF is dropped on reading. Files that must never
// be left half written (download files, the index, the configuration) go through an
// atomic writer: a temporary file beside the target, renamed over it when complete.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

struct TextWriter {
    std::FILE* file = nullptr;
    std::string targetPath;    // where the file lands
    std::string tempPath;      // atomic writer only: the hidden temporary file
    bool atomic = false;
    bool failed = false;       // a write failed; sticky until the writer is closed
    bool plainLineEnds = false; // LF stays LF: a file of this system, not of a download folder
    int lastErrno = 0;
};

// Atomic writer: creates ".<name>.XXXXXX" in the target's folder.
bool openAtomicWriter(TextWriter& w, const std::string& path);
// Plain stream (PRINTOUT.TXT): created or emptied at once, written as it goes.
bool openStreamWriter(TextWriter& w, const std::string& path);
bool writerIsOpen(const TextWriter& w);

// Write text with LF turned into CR LF. Result: characters given (before the CR LF
// expansion), or -1 when the write failed.
int writeText(TextWriter& w, std::string_view text);
int writeFormat(TextWriter& w, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Plain stream: hands what was written so far to the system, so a printout survives
// the program being ended. False when this or any earlier write failed.
bool flushWriter(TextWriter& w);

// Atomic writer: flush, fsync, rename over the target, fsync the folder. On any failure
// (or an earlier failed write) the temporary file is removed, the target is left as it
// was, and the result is false. Plain stream: flush and close; false when anything failed.
bool commitWriter(TextWriter& w);
// Atomic writer: throw the temporary file away. Plain stream: close.
void abandonWriter(TextWriter& w);

struct TextReader {
    std::FILE* file = nullptr;
};

bool openTextReader(TextReader& r, const std::string& path);
// Reads through the next LF or until maxChars characters have been read, whichever comes
// first, as fgets does with a buffer of maxChars + 1. A CR right before the LF is
// dropped. The LF itself stays in `line` when it was reached. False at end of file.
bool readTextChunk(TextReader& r, std::string& line, std::size_t maxChars);
void closeTextReader(TextReader& r);

// Removes a trailing LF (and a CR before it) from a line read by readTextChunk.
void stripLineEnd(std::string& line);
