// The kinds of download file, each named by its extension: an error file (.ERR) and a
// start file (.STR) of a kind 2 module, an old error file (.OLD) of an old kind 2 module,
// a history file (.HIS) of a kind 3 module.
#pragma once
#include <string_view>

enum class FileKind { None, Error, Start, History, OldError };

// "ERR", "STR", "HIS" or "OLD"; "" for None.
const char* extensionOf(FileKind kind);
// The kind an extension names, in any case ("his", "Str"); None for any other text.
FileKind fileKindOfExtension(std::string_view extension);
// The kind whose extension begins with this letter, in any case: an index line's kind
// ("HIS", "OLD", "E/S") is read by its first letter. None for any other letter.
FileKind fileKindOfInitial(char letter);
