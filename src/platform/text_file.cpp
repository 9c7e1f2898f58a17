// CR LF text files and the write-to-temporary-then-rename discipline.
#include "platform/text_file.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ignoreFileSizeSignal() {
    // A write past the file size limit must fail with EFBIG, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void noteFailure(TextWriter& w) {
    if (!w.failed) w.lastErrno = errno;
    w.failed = true;
}

}  // namespace

bool openAtomicWriter(TextWriter& w, const std::string& path) {
    ignoreFileSizeSignal();
    w = TextWriter{};
    w.atomic = true;
    w.targetPath = path;
    std::string folder = folderOf(path);
    std::string pattern = (folder == "." && path.find('/') == std::string::npos ? std::string() : folder + "/") +
                          "." + baseOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        w.lastErrno = errno;
        return false;
    }
    ::fchmod(fd, 0644);
    w.tempPath = name.data();
    w.file = ::fdopen(fd, "wb");
    if (!w.file) {
        w.lastErrno = errno;
        ::close(fd);
        ::unlink(w.tempPath.c_str());
        return false;
    }
    return true;
}

bool openStreamWriter(TextWriter& w, const std::string& path) {
    ignoreFileSizeSignal();
    w = TextWriter{};
    w.targetPath = path;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) {
        w.lastErrno = errno;
        return false;
    }
    return true;
}

bool writerIsOpen(const TextWriter& w) { return w.file != nullptr; }

int writeText(TextWriter& w, std::string_view text) {
    if (!w.file) return -1;
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n' && !w.plainLineEnds) out.push_back('\r');
        out.push_back(c);
    }
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), w.file) != out.size()) {
        noteFailure(w);
        return -1;
    }
    return w.failed ? -1 : static_cast<int>(text.size());
}

int writeFormat(TextWriter& w, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return -1;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<std::size_t>(n));
    return writeText(w, text);
}

bool flushWriter(TextWriter& w) {
    if (!w.file) return false;
    if (std::fflush(w.file) != 0) noteFailure(w);
    return !w.failed;
}

bool commitWriter(TextWriter& w) {
    if (!w.file) return false;
    bool ok = !w.failed;
    if (std::fflush(w.file) != 0) {
        noteFailure(w);
        ok = false;
    }
    if (w.atomic && ok && ::fsync(::fileno(w.file)) != 0) {
        noteFailure(w);
        ok = false;
    }
    if (std::fclose(w.file) != 0) {
        noteFailure(w);
        ok = false;
    }
    w.file = nullptr;
    if (!w.atomic) return ok;
    if (ok && std::rename(w.tempPath.c_str(), w.targetPath.c_str()) != 0) {
        noteFailure(w);
        ok = false;
    }
    if (!ok) {
        ::unlink(w.tempPath.c_str());
        return false;
    }
    syncFolder(folderOf(w.targetPath));
    return true;
}

void abandonWriter(TextWriter& w) {
    if (w.file) std::fclose(w.file);
    w.file = nullptr;
    if (w.atomic && !w.tempPath.empty()) ::unlink(w.tempPath.c_str());
}

bool openTextReader(TextReader& r, const std::string& path) {
    r.file = std::fopen(path.c_str(), "rb");
    return r.file != nullptr;
}

bool readTextChunk(TextReader& r, std::string& line, std::size_t maxChars) {
    line.clear();
    if (!r.file) return false;
    bool any = false;
    while (line.size() < maxChars) {
        int c = getc_unlocked(r.file);
        if (c == EOF) break;
        any = true;
        if (c == '\r') {
            int next = getc_unlocked(r.file);
            if (next == '\n') {
                line.push_back('\n');
                return true;
            }
            if (next != EOF) std::ungetc(next, r.file);
            line.push_back('\r');
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') return true;
    }
    return any;
}

void closeTextReader(TextReader& r) {
    if (r.file) std::fclose(r.file);
    r.file = nullptr;
}

void stripLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}
