// How long the index rebuild takes over a folder of ten thousand download files,
// against the least any reader could do: open each file and read its first 512 bytes.
// Usage: rebuild_bench [FILES] [ROUNDS] [all-indexed]
// By default a quarter of the files are start files, which the index leaves unread, as in
// a real folder of kind 2 downloads; "all-indexed" makes every file a history file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/memory_terminal.h"
#include "index/index_rebuild.h"
#include "platform/folder_ops.h"
#include "frame/program_state.h"

namespace {

constexpr int DefaultFiles = 10000;
constexpr int DefaultRounds = 7;
constexpr int RecordLinesPerFile = 60;
constexpr std::size_t BaselineBytes = 512;

const char* const Extensions[] = {"HIS", "ERR", "STR", "OLD"};

// Files shaped like real downloads: four header lines, a summary line, record lines.
void writeDownloadFiles(int count, bool allIndexed) {
    std::string records;
    for (int i = 0; i < RecordLinesPerFile; ++i) records += " , , ,2.589,3,1,87,-22.2,-0.2,24.0\r\n";
    for (int i = 0; i < count; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "C%05d", allIndexed ? 10000 + i : 10000 + i / 4);
        std::string name = std::string(serial) + "." + (allIndexed ? "HIS" : Extensions[i % 4]);
        std::string bytes = "OWNER " + std::to_string(i) + "\r\n2024-03-05\r\nH-" + std::to_string(i) + "\r\n" + serial +
                            "\r\n3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n" + records;
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }
}

std::size_t baselineRead() {
    std::size_t total = 0;
    char buffer[BaselineBytes];
    for (const std::string& name : listFolder(".")) {
        if (name[0] != 'C' && name[0] != 'c') continue;
        int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0) continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) total += static_cast<std::size_t>(n);
        ::close(fd);
    }
    return total;
}

template <typename F>
double secondsOf(F&& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : DefaultFiles;
    int rounds = argc > 2 ? std::atoi(argv[2]) : DefaultRounds;
    bool allIndexed = argc > 3 && std::string(argv[3]) == "all-indexed";
    std::string folder = (std::filesystem::temp_directory_path() / "vantolix-bench-XXXXXX").string();
    std::vector<char> name(folder.begin(), folder.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()) || !changeFolder(name.data())) return 2;
    writeDownloadFiles(files, allIndexed);

    ProgramState ps;
    ps.clock = makeVirtualClock();
    ps.console.clock = &ps.clock;
    MemoryTerminal terminal;
    terminal.clock = &ps.clock;
    attachMemoryTerminal(ps.console, terminal);
    initConsole(ps.console);

    std::size_t bytes = 0;
    baselineRead();   // warm the page cache for both
    // Rounds take turns, so neither side profits from running after the other.
    double baseline = 1e9;
    double rebuild = 1e9;
    for (int i = 0; i < rounds; ++i) {
        baseline = std::min(baseline, secondsOf([&] { bytes = baselineRead(); }));
        rebuild = std::min(rebuild, secondsOf([&] { rebuildIndex(ps); }));
    }
    std::printf("files: %d%s (best of %d rounds)\n", files, allIndexed ? ", all indexed" : "", rounds);
    std::printf("open + read 512 bytes: %8.2f ms (%zu bytes)\n", baseline * 1e3, bytes);
    std::error_code ec;
    std::uintmax_t indexBytes = std::filesystem::file_size("VANTOLIX.IND", ec);
    std::printf("rebuildIndex:          %8.2f ms (index %ju bytes, total hours %.3f)\n", rebuild * 1e3,
                ec ? std::uintmax_t(0) : indexBytes, ps.fleetTotalHours);
    std::printf("ratio: %.2f\n", rebuild / baseline);

    changeFolder("/");
    std::filesystem::remove_all(name.data(), ec);
    return 0;
}
