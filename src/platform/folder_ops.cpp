// Folder listing, case-insensitive look-up, current folder.
#include "platform/folder_ops.h"
#include "platform/ascii.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {


// stat follows symbolic links, so a link to a regular file counts; a missing path gives false.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names in the current folder stay bare, and a folder already ending in "/" gets no second one:
// "/" and "a" give "/a".
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".") return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    }
    return true;
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string findNameIgnoringCase(const std::string& folder, const std::string& name) {
    if (name.empty()) return "";
    // The exact spelling is tried before the listing, so it wins when "Data.txt" and "DATA.TXT"
    // both exist. It also finds names beginning with ".", which listFolder leaves out.
    if (::access(joinPath(folder, name).c_str(), F_OK) == 0) return name;
    for (const std::string& entry : listFolder(folder)) {
        if (equalIgnoringCase(entry, name)) return entry;
    }
    return "";
}

bool fileExistsIgnoringCase(const std::string& folder, const std::string& name) {
    std::string found = findNameIgnoringCase(folder, name);
    return !found.empty() && isRegularFile(joinPath(folder, found));
}

std::string resolveNameIgnoringCase(const std::string& name) {
    auto slash = name.rfind('/');
    // A slash at position 0 is kept as the folder, so "/a.txt" is looked up in "/" and not in an
    // empty folder name.
    std::string folder = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string found = findNameIgnoringCase(folder, base);
    // A path ending in "/" has an empty base, so it finds nothing and comes back as given.
    if (found.empty()) return name;
    return slash == std::string::npos ? found : joinPath(folder, found);
}

std::string currentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // getcwd fails when the path does not fit, so the buffer doubles from 4096 bytes. Other
        // failures take the same way and end in "." once a 2 MiB buffer has failed too.
        if (buffer.size() > (1u << 20)) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool changeFolder(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

// False also when the folder already exists; the umask may take further bits from 0755.
bool makeFolder(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0755) == 0; }

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
