// How long the index rebuild takes over folders of 1,000, 10,000 and 50,000 download files
// (a quarter of them start files, which the index leaves unread), against a floor that
// does only what no rebuild can avoid: list the folder, open exactly the files the rebuild
// indexes and read their first 512 bytes, then write an index file of the same size to a
// temporary name, fsync it, rename it into place and fsync the folder.
//
//   rebuild_bench [FILES ...]             rebuild against the floor; last line: worst ratio
//   rebuild_bench --make FOLDER FILES     only writes the download files into FOLDER
//   rebuild_bench --floor FOLDER ROUNDS   only times the floor there: best wall and best
//                                         processor seconds of ROUNDS
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console/memory_terminal.h"
#include "index/index_rebuild.h"
#include "platform/folder_ops.h"
#include "frame/program_state.h"

namespace {

constexpr int DefaultSizes[] = {1000, 10000, 50000};
constexpr int Rounds = 15;
constexpr int RecordLinesPerFile = 60;
constexpr std::size_t HeaderBytes = 512;
constexpr const char* IndexName = "VANTOLIX.IND";

const char* const Extensions[] = {"HIS", "ERR", "STR", "OLD"};

// Files shaped like real downloads: four header lines, a summary line, record lines.
bool writeDownloadFiles(const std::string& folder, int count) {
    std::string records;
    for (int i = 0; i < RecordLinesPerFile; ++i) records += " , , ,2.589,3,1,87,-22.2,-0.2,24.0\r\n";
    for (int i = 0; i < count; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "C%05d", 10000 + i / 4);
        std::string name = folder + "/" + serial + "." + Extensions[i % 4];
        std::string bytes = "OWNER " + std::to_string(i) + "\r\n2024-03-05\r\nH-" + std::to_string(i) + "\r\n" +
                            serial + "\r\n3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n" + records;
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
        std::fclose(f);
    }
    return true;
}

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The names the rebuild indexes: C..., a base of at most 8 characters other than the
// placeholder CXXXXX, and one of the indexed extensions.
bool indexedName(const char* name) {
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'C') return false;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot - name > 8) return false;
    std::string base(name, dot);
    if (sameIgnoringCase(base.c_str(), "CXXXXX")) return false;
    for (const char* e : {"ERR", "HIS", "OLD", "SML"})
        if (sameIgnoringCase(dot + 1, e)) return true;
    return false;
}

std::size_t indexSize() {
    struct stat st {};
    return stat(IndexName, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The floor, in the current folder: the bytes read.
std::size_t floorRun(std::size_t indexBytes) {
    std::size_t total = 0;
    char buffer[HeaderBytes];
    DIR* dir = opendir(".");
    if (dir == nullptr) return 0;
    while (dirent* e = readdir(dir)) {
        if (!indexedName(e->d_name)) continue;
        int fd = ::open(e->d_name, O_RDONLY);
        if (fd < 0) continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) total += static_cast<std::size_t>(n);
        ::close(fd);
    }
    closedir(dir);
    std::string index(indexBytes, 'x');
    int fd = ::open("FLOOR.TMP", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (::write(fd, index.data(), index.size()) < 0) std::perror("write");
        ::fsync(fd);
        ::close(fd);
        std::rename("FLOOR.TMP", "FLOOR.IND");
        int folder = ::open(".", O_RDONLY | O_DIRECTORY);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return total;
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall time and processor time of one run. On a busy machine the processor time is the
// steadier figure: it leaves out the waits for the disk and for other programs.
struct Took {
    double wall = 1e9, cpu = 1e9;
    void keepBest(const Took& t) {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

template <typename F>
Took timeOf(F&& run) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = processorSeconds();
    run();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return Took{took.count(), processorSeconds() - cpuStart};
}


std::string makeTempFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "vantolix-rebuild-bench-XXXXXX").string();
    std::vector<char> name(folder.begin(), folder.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// The ratios (rebuild / floor) of wall and processor time.
Took benchSize(int files) {
    std::string folder = makeTempFolder();
    if (folder.empty() || !writeDownloadFiles(folder, files) || !changeFolder(folder)) std::exit(2);

    auto ps = std::make_unique<ProgramState>();
    ps->clock = makeVirtualClock();
    ps->console.clock = &ps->clock;
    MemoryTerminal terminal;
    terminal.clock = &ps->clock;
    attachMemoryTerminal(ps->console, terminal);
    initConsole(ps->console);

    rebuildIndex(ps->console, ps->index,
                 ps->fileFaults);  // warms the page cache and gives the index size for the floor
    std::size_t indexBytes = indexSize();
    std::size_t bytes = 0;
    Took floor, rebuild;
    // Rounds take turns, so neither side profits from running after the other.
    for (int i = 0; i < Rounds; ++i) {
        floor.keepBest(timeOf([&] { bytes = floorRun(indexBytes); }));
        rebuild.keepBest(timeOf([&] { rebuildIndex(ps->console, ps->index, ps->fileFaults); }));
    }
    std::printf(
        "%6d files (%zu bytes read, index %zu bytes): floor %7.2f ms (cpu %7.2f), rebuildIndex %7.2f ms "
        "(cpu %7.2f): ratio %.2f (cpu %.2f)\n",
        files, bytes, indexBytes, floor.wall * 1e3, floor.cpu * 1e3, rebuild.wall * 1e3, rebuild.cpu * 1e3,
        rebuild.wall / floor.wall, rebuild.cpu / floor.cpu);
    changeFolder("/");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return Took{rebuild.wall / floor.wall, rebuild.cpu / floor.cpu};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return writeDownloadFiles(argv[2], std::atoi(argv[3])) ? 0 : 2;
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) {
        if (!changeFolder(argv[2])) return 2;
        std::size_t indexBytes = indexSize();
        Took best;
        for (int i = 0; i < std::atoi(argv[3]); ++i) best.keepBest(timeOf([&] { floorRun(indexBytes); }));
        std::printf("%.6f %.6f\n", best.wall, best.cpu);
        return 0;
    }
    std::vector<int> sizes(DefaultSizes, DefaultSizes + 3);
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    }
    Took worst{0, 0};
    for (int files : sizes) {
        Took ratio = benchSize(files);
        worst.wall = std::max(worst.wall, ratio.wall);
        worst.cpu = std::max(worst.cpu, ratio.cpu);
    }
    std::printf("ratio: %.2f wall, %.2f processor time (worst size: rebuild / floor)\n", worst.wall, worst.cpu);
    return 0;
}
