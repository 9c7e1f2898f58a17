// File fixtures for the tests.
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "platform/folder_ops.h"

TempFolder::TempFolder() {
    // Noted before the change of folder, as the destructor needs it to go back.
    previous = currentFolder();
    std::string pattern = (std::filesystem::temp_directory_path() / "vantolix-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a changeable buffer that ends in a
    // null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Without a folder of its own the test would write into whatever folder it was started in, so
    // it stops here.
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path = name.data();
    changeFolder(path);
}

// Leaves the folder before removing it. With an error code the removal doesn't throw out of a
// destructor.
TempFolder::~TempFolder() {
    changeFolder(previous);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::vector<std::string> folderEntries() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(".", ec)) names.push_back(e.path().filename().string());
    // The iterator promises no order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // one again.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
