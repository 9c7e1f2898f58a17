// Replays the corpus of every fuzz target through its check, without libFuzzer: each file
// of fuzz/corpus/TARGET/ is one input. A broken rule ends the run with its message; a
// target without any corpus file fails too, so no target goes unproven.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"

namespace {

std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [TARGET]\n", argv[0]);
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::string only = argc > 2 ? argv[2] : "";
    int failed = 0;
    for (const FuzzCheck& target : FuzzChecks) {
        if (!only.empty() && only != target.name) continue;
        std::vector<std::filesystem::path> files = corpusFiles(root / target.name);
        if (files.empty()) {
            std::fprintf(stderr, "%s: no corpus in %s\n", target.name, (root / target.name).c_str());
            ++failed;
            continue;
        }
        for (const auto& file : files) {
            // Named before it runs: a failing check aborts, and this says which file.
            std::fprintf(stderr, "%s: %s\n", target.name, file.filename().c_str());
            std::vector<std::uint8_t> bytes = fileBytes(file);
            target.check(bytes.data(), bytes.size());
        }
        std::printf("%s: %zu inputs\n", target.name, files.size());
    }
    return failed == 0 ? 0 : 1;
}
