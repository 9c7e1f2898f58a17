// Folder operations and file look-up without regard to letter case, as download folders
// that move between machines need.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// True when the two texts differ at most in the letter case of A-Z and a-z.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// The names in a folder ("." and ".." left out), in the order the folder lists them.
// Names beginning with "." (temporary files of the atomic writer) are left out too.
std::vector<std::string> listFolder(const std::string& folder);

// The name of an entry of `folder` equal to `name` when letter case is ignored: the
// exact name when it exists, otherwise the first such entry in listing order, otherwise "".
std::string findNameIgnoringCase(const std::string& folder, const std::string& name);

// True when a regular file of that name (letter case ignored) exists in `folder`.
bool fileExistsIgnoringCase(const std::string& folder, const std::string& name);

// The path to open for `name` in the current folder: the existing name when a file
// differs only in case, otherwise `name` itself.
std::string resolveNameIgnoringCase(const std::string& name);

std::string currentFolder();
bool changeFolder(const std::string& path);
bool makeFolder(const std::string& path);  // one level; its parent must exist
bool isFolder(const std::string& path);
