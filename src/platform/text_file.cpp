// CR LF text files and the write-to-temporary-then-rename discipline.
#include "platform/text_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t PendingLimit = 64 * 1024;  // text kept before it is handed to the system
constexpr int LinkHopLimit = 40;                 // as the kernel allows when it resolves a path
constexpr int CreateAttempts = 3;
constexpr std::size_t TempSuffixLength = 6;  // the XXXXXX that mkstemp fills in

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

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".") return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

void ignoreFileSizeSignal() {
    // A write past the file size limit must fail with EFBIG, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

void noteFailure(TextWriter& w) {
    if (!w.failed) w.lastErrno = errno;
    w.failed = true;
}

// The signals that end the program wait while a file is being replaced.
void holdEndingSignals(TextWriter& w) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaddset(&ending, sig);
    w.signalsHeld = sigprocmask(SIG_BLOCK, &ending, &w.heldSignals) == 0;
}

void releaseEndingSignals(TextWriter& w) {
    if (w.signalsHeld) sigprocmask(SIG_SETMASK, &w.heldSignals, nullptr);
    w.signalsHeld = false;
}

// The file a path finally names: a symbolic link (or a chain of them) is followed, even
// to a target that does not exist yet, so the link itself stays in place.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < LinkHopLimit; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        std::string to(target.data(), static_cast<std::size_t>(n));
        path = to[0] == '/' ? to : joinPath(folderOf(path), to);
    }
    return path;
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A replaced file keeps its mode; a new one gets what any program's new file gets.
mode_t modeFor(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}

// Creates the locked temporary file. A sweep of another program may remove a file
// between its creation and its lock; it is then made again.
bool createLockedTemporary(TextWriter& w, const std::string& pattern) {
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        if (injectedFailure(w.faults, FileCall::Create, w.targetPath)) return false;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        w.fd = fd;
        w.tempPath = name.data();
        // A second handle of the same open file keeps the lock after the writing handle
        // is closed, until the file has its final name.
        w.lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        return true;
    }
    errno = EAGAIN;
    return false;
}

void closeLock(TextWriter& w) {
    if (w.lockFd >= 0) ::close(w.lockFd);
    w.lockFd = -1;
}

// Hands the pending text to the system; false (and nothing kept) when a write fails.
bool drainPending(TextWriter& w) {
    if (w.failed) {
        w.pending.clear();
        return false;
    }
    std::size_t done = 0;
    while (done < w.pending.size()) {
        ssize_t n = injectedFailure(w.faults, FileCall::Write, w.targetPath)
                        ? -1
                        : ::write(w.fd, w.pending.data() + done, w.pending.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            noteFailure(w);
            w.pending.clear();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    w.pending.clear();
    return true;
}

bool closeWriting(TextWriter& w) {
    bool injected = injectedFailure(w.faults, FileCall::Close, w.targetPath);
    int savedErrno = errno;
    bool closed = ::close(w.fd) == 0;
    w.fd = -1;
    if (injected) errno = savedErrno;
    if (injected || !closed) {
        noteFailure(w);
        return false;
    }
    return true;
}

// A folder whose file system cannot sync folders at all (EINVAL) has nothing to fail.
bool syncFolder(TextWriter& w, const std::string& folder) {
    if (injectedFailure(w.faults, FileCall::SyncFolder, w.targetPath)) {
        noteFailure(w);
        return false;
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        noteFailure(w);
        return false;
    }
    bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) noteFailure(w);
    ::close(fd);
    return synced;
}

bool isTemporarySuffix(const std::string& name) {
    if (name.size() < TempSuffixLength + 3 || name[0] != '.') return false;
    if (name[name.size() - TempSuffixLength - 1] != '.') return false;
    for (std::size_t i = name.size() - TempSuffixLength; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Still holding something a commit or an abandon would have let go.
bool writerHolds(const TextWriter& w) { return w.fd >= 0 || w.lockFd >= 0 || w.signalsHeld; }

// A writer about to be opened: whatever it still held is abandoned first, so a second open
// neither leaks a file nor saves an already blocked signal mask as the one to put back.
void startAfresh(TextWriter& w) {
    if (writerHolds(w)) abandonWriter(w);
    static_cast<WriterHolding&>(w) = WriterHolding{};
}

}  // namespace

bool openAtomicWriter(TextWriter& w, const std::string& path, FileFaults* faults) {
    ignoreFileSizeSignal();
    startAfresh(w);
    w.atomic = true;
    w.faults = faults;
    w.targetPath = followLinks(path);
    std::string hiddenName = ".";  // appended step by step: g++ 12 warns falsely on a + b + c here
    hiddenName += baseOf(w.targetPath);
    hiddenName += ".XXXXXX";
    const std::string pattern = joinPath(folderOf(w.targetPath), hiddenName);
    const mode_t mode = modeFor(w.targetPath);
    holdEndingSignals(w);
    if (!createLockedTemporary(w, pattern)) {
        w.lastErrno = errno;
        releaseEndingSignals(w);
        return false;
    }
    ::fchmod(w.fd, mode);
    return true;
}

bool openStreamWriter(TextWriter& w, const std::string& path, FileFaults* faults) {
    ignoreFileSizeSignal();
    startAfresh(w);
    w.faults = faults;
    w.targetPath = path;
    if (injectedFailure(faults, FileCall::Create, path)) {
        w.lastErrno = errno;
        return false;
    }
    w.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (w.fd < 0) {
        w.lastErrno = errno;
        return false;
    }
    return true;
}

bool writerIsOpen(const TextWriter& w) { return w.fd >= 0; }

namespace {

// Runs between line ends are copied whole; each LF goes out as CR LF (or as it is).
void appendWithLineEnds(TextWriter& w, std::string_view text) {
    if (w.plainLineEnds) {  // the text's own line ends stand
        w.pending.append(text);
        return;
    }
    const char* lineEnd = "\r\n";
    for (std::size_t from = 0; from < text.size();) {
        std::size_t lf = text.find('\n', from);
        if (lf == std::string_view::npos) lf = text.size();
        w.pending.append(text.data() + from, lf - from);
        if (lf < text.size()) w.pending.append(lineEnd);
        from = lf + 1;
    }
}

}  // namespace

int writeText(TextWriter& w, std::string_view text) {
    if (w.fd < 0) return -1;
    if (!w.failed) {
        if (w.convert) appendWithLineEnds(w, w.convert(text));
        else appendWithLineEnds(w, text);
        if (w.pending.size() >= PendingLimit) drainPending(w);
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
    if (w.fd < 0) return false;
    return drainPending(w);
}

void clearWriterFailure(TextWriter& w) {
    w.failed = false;
    w.lastErrno = 0;
    w.pending.clear();
}

bool commitWriter(TextWriter& w) {
    if (w.fd < 0) return false;
    bool ok = drainPending(w);
    if (w.atomic && ok && (injectedFailure(w.faults, FileCall::Fsync, w.targetPath) || ::fsync(w.fd) != 0)) {
        noteFailure(w);
        ok = false;
    }
    ok = closeWriting(w) && ok;
    if (!w.atomic) return ok;
    bool renamed = false;
    if (ok) {
        renamed = !injectedFailure(w.faults, FileCall::Rename, w.targetPath) &&
                  std::rename(w.tempPath.c_str(), w.targetPath.c_str()) == 0;
        if (!renamed) noteFailure(w);
        ok = renamed;
    }
    // The new name is in place once renamed; a folder that cannot be synced leaves its
    // durability unconfirmed, which the caller tells.
    if (ok) w.landedUnconfirmed = !syncFolder(w, folderOf(w.targetPath));
    if (!renamed) ::unlink(w.tempPath.c_str());
    closeLock(w);
    releaseEndingSignals(w);
    return ok;
}

TextWriter::~TextWriter() {
    if (writerHolds(*this)) abandonWriter(*this);
}

void abandonWriter(TextWriter& w) {
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
    w.pending.clear();
    if (w.atomic && !w.tempPath.empty()) ::unlink(w.tempPath.c_str());
    closeLock(w);
    releaseEndingSignals(w);
}

void holdSignalsUntilBoth(TextWriter& first, TextWriter& second) {
    // The mask from before the first was opened goes to the one that releases last; the
    // first then puts back a mask that still holds them.
    if (first.signalsHeld && second.signalsHeld) std::swap(first.heldSignals, second.heldSignals);
}

namespace {

// Makes and removes at once a hidden file of the writer's pattern for `name` in
// `folder`: 0 and the name it had, or the system's error number.
int makeAndRemoveHiddenFile(const std::string& folder, const std::string& name, std::string& made) {
    std::string pattern = joinPath(folder, "." + name + ".XXXXXX");
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(path.data());
    made = path.data();
    return 0;
}

// A free hidden name of the writer's pattern beside `target`, for a link to the old file.
bool makeAsideName(const std::string& target, std::string& aside) {
    return makeAndRemoveHiddenFile(folderOf(target), baseOf(target), aside) == 0;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    int readErrno = errno;
    ::close(fd);
    errno = readErrno;
    return n == 0;
}

}  // namespace

bool keepOldFile(const TextWriter& w, KeptOldFile& kept) {
    kept = KeptOldFile{};
    kept.targetPath = w.targetPath;
    struct stat st {};
    if (::lstat(w.targetPath.c_str(), &st) != 0) return errno == ENOENT;
    kept.existed = true;
    std::string aside;
    if (makeAsideName(w.targetPath, aside) && !injectedFailure(w.faults, FileCall::Link, w.targetPath) &&
        ::link(w.targetPath.c_str(), aside.c_str()) == 0) {
        kept.asidePath = aside;
        return true;
    }
    // A file system without hard links (FAT): the bytes are kept instead.
    kept.inMemory = readWholeFile(w.targetPath, kept.bytes);
    return kept.inMemory;
}

bool restoreOldFile(KeptOldFile& kept) {
    bool restored;
    if (!kept.existed) {
        restored = ::unlink(kept.targetPath.c_str()) == 0 || errno == ENOENT;
    } else if (!kept.asidePath.empty()) {
        restored = std::rename(kept.asidePath.c_str(), kept.targetPath.c_str()) == 0;
        if (restored) kept.asidePath.clear();
    } else {
        TextWriter back;
        restored = openAtomicWriter(back, kept.targetPath);
        if (restored) {
            back.plainLineEnds = true;
            writeText(back, kept.bytes);
            restored = commitWriter(back);
        }
        if (!restored) errno = back.lastErrno;
    }
    int restoreErrno = errno;
    dropOldFile(kept);
    errno = restoreErrno;
    return restored;
}

void dropOldFile(KeptOldFile& kept) {
    if (!kept.asidePath.empty()) ::unlink(kept.asidePath.c_str());
    kept.asidePath.clear();
    kept.bytes.clear();
}

namespace {

// Every entry of the folder: plain names into `names` (when given), temporary files into
// `temporaries`.
void scanFolder(const std::string& folder, std::vector<std::string>* names, std::vector<TemporaryFile>& temporaries) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (isTemporarySuffix(name)) temporaries.push_back({name, name.substr(1, name.size() - TempSuffixLength - 2)});
        else if (names && !name.empty() && name[0] != '.') names->push_back(std::move(name));
    }
    ::closedir(dir);
}

}  // namespace

int fileCreationRefusal(const std::string& folder, const std::string& name, FileFaults* faults) {
    const std::string target = joinPath(folder, name);
    if (injectedFailure(faults, FileCall::Create, target)) return errno;
    std::string made;
    return makeAndRemoveHiddenFile(folder, name, made);
}

std::vector<TemporaryFile> listTemporaryFiles(const std::string& folder) {
    std::vector<TemporaryFile> found;
    scanFolder(folder, nullptr, found);
    return found;
}

void listFolderAndTemporaryFiles(const std::string& folder, std::vector<std::string>& names,
                                 std::vector<TemporaryFile>& temporaries) {
    scanFolder(folder, &names, temporaries);
}

bool removeAbandonedTemporaryFile(const std::string& folder, const std::string& name) {
    const std::string path = joinPath(folder, name);
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat held {
    }, named{};
    bool removed = false;
    // The lock is only free when no writer holds the file; the name must still be the
    // file that was locked (a writer may have renamed it into place meanwhile).
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

namespace {

const char* nonRegularKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// The file opened for reading without blocking, or -1 with `failure` telling why.
int openRegularForReading(const std::string& path, OpenFailure& failure) {
    failure = OpenFailure{};
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure.error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        failure.error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        failure.notRegular = nonRegularKind(st.st_mode);
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;  // callers that only look at errno see no ENOENT
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::string openFailureText(const OpenFailure& failure, const char* what) {
    if (failure.notRegular) return std::string("is ") + failure.notRegular + ", not " + what;
    return std::string("cannot be read (") + std::strerror(failure.error) + ")";
}

bool openTextReader(TextReader& r, const std::string& path, FileFaults* faults) {
    closeTextReader(r);
    if (injectedFailure(faults, FileCall::OpenToRead, path)) {
        r.failure = OpenFailure{};
        r.failure.error = errno;
        return false;
    }
    int fd = openRegularForReading(path, r.failure);
    if (fd < 0) return false;
    r.file = ::fdopen(fd, "rb");
    if (r.file == nullptr) {
        r.failure.error = errno;
        ::close(fd);
    }
    return r.file != nullptr;
}

bool readerFailed(const TextReader& r) { return r.file != nullptr && std::ferror(r.file) != 0; }

namespace {

// The bytes of a stdio stream, one at a time.
struct StreamBytes {
    std::FILE* file;
    int get() { return getc_unlocked(file); }
    void unget(int c) { std::ungetc(c, file); }
    bool takePlainRun(std::string&, std::size_t) { return false; }
};

// The bytes of a head reader, refilling its buffer as they are taken.
struct HeadBytes {
    HeadReader& r;
    int get() {
        if (r.next == r.end) {
            if (r.ended) return EOF;
            std::size_t want = r.capacity;
            if (r.limit > 0) want = std::min(want, r.limit - r.taken);
            ssize_t n = want == 0 ? 0 : ::read(r.fd, r.buffer, want);
            if (n <= 0) {
                r.ended = true;
                r.failed = n < 0;
                return EOF;
            }
            r.next = 0;
            r.end = static_cast<std::size_t>(n);
            r.taken += r.end;
        }
        return static_cast<unsigned char>(r.buffer[r.next++]);
    }
    void unget(int) { --r.next; }  // only ever right after a get that gave a byte
    // Bytes other than CR and LF that are already in the buffer, at most `room`, appended
    // in one go; false when there are none.
    bool takePlainRun(std::string& line, std::size_t room) {
        const char* from = r.buffer + r.next;
        std::size_t n = 0;
        std::size_t limit = std::min(r.end - r.next, room);
        while (n < limit && from[n] != '\r' && from[n] != '\n') ++n;
        line.append(from, n);
        r.next += n;
        return n > 0;
    }
};

template <typename Bytes>
bool readChunk(Bytes bytes, std::string& line, std::size_t maxChars) {
    bool any = false;
    while (line.size() < maxChars) {
        if (bytes.takePlainRun(line, maxChars - line.size())) {
            any = true;
            continue;
        }
        int c = bytes.get();
        if (c == EOF) break;
        any = true;
        if (c == '\r') {
            int next = bytes.get();
            if (next == '\n') {
                line.push_back('\n');
                return true;
            }
            if (next != EOF) bytes.unget(next);
            line.push_back('\r');
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') return true;
    }
    return any;
}

}  // namespace

bool readTextChunk(TextReader& r, std::string& line, std::size_t maxChars) {
    line.clear();
    if (!r.file) return false;
    return readChunk(StreamBytes{r.file}, line, maxChars);
}

bool openHeadReader(HeadReader& r, const std::string& path, char* buffer, std::size_t capacity, std::size_t limit) {
    closeHeadReader(r);
    r.ended = r.failed = false;
    r.next = r.end = r.taken = 0;
    r.fd = openRegularForReading(path, r.failure);
    r.buffer = buffer;
    r.capacity = capacity;
    r.limit = limit;
    return r.fd >= 0;
}

bool readTextChunk(HeadReader& r, std::string& line, std::size_t maxChars) {
    line.clear();
    if (r.fd < 0) return false;
    return readChunk(HeadBytes{r}, line, maxChars);
}

void closeHeadReader(HeadReader& r) {
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
}

void closeTextReader(TextReader& r) {
    if (r.file) std::fclose(r.file);
    r.file = nullptr;
}

TextReader::~TextReader() { closeTextReader(*this); }
HeadReader::~HeadReader() { closeHeadReader(*this); }

void stripLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}
