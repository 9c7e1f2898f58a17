/*
 * Translates between file kinds and their extensions through one table, which the lookups by kind,
 * by extension and by first letter all search. None has no row, so an unmatched search ends in ""
 * or None.
 */
#include "records/file_kind.h"

#include "platform/ascii.h"
#include "platform/folder_ops.h"

namespace {

struct KindExtension {
    FileKind kind;
    const char* extension;
};

constexpr KindExtension KindExtensions[] = {
    {FileKind::Error, "ERR"},
    {FileKind::Start, "STR"},
    {FileKind::History, "HIS"},
    {FileKind::OldError, "OLD"},
};

}  // namespace

const char* extensionOf(FileKind kind) {
    for (const KindExtension& k : KindExtensions)
        if (k.kind == kind) return k.extension;
    return "";
}

FileKind fileKindOfExtension(std::string_view extension) {
    for (const KindExtension& k : KindExtensions)
        if (equalIgnoringCase(extension, k.extension)) return k.kind;
    return FileKind::None;
}

FileKind fileKindOfInitial(char letter) {
    // The extensions begin with four different letters, so at most one row matches.
    for (const KindExtension& k : KindExtensions)
        if (upperAscii(letter) == k.extension[0]) return k.kind;
    return FileKind::None;
}
