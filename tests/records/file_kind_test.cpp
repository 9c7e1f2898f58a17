/*
 * Checks the mapping between file kinds and their texts: whole extensions and single index letters
 * to a kind in either case, and a kind back to its upper-case extension.
 */
#include "records/file_kind.h"

#include <gtest/gtest.h>

#include <string>

TEST(FileKind, ExtensionsAreReadInAnyCase) {
    struct Case {
        const char* extension;
        FileKind kind;
    } cases[] = {{"ERR", FileKind::Error},    {"str", FileKind::Start}, {"His", FileKind::History},
                 {"oLD", FileKind::OldError}, {"HI", FileKind::None},   {"HISX", FileKind::None},
                 {"", FileKind::None},        {"SML", FileKind::None}};
    for (const Case& c : cases) EXPECT_EQ(fileKindOfExtension(c.extension), c.kind) << c.extension;
    // Each kind with an extension must come back from its own text. None is left out here, its
    // empty text being checked below.
    for (FileKind kind : {FileKind::Error, FileKind::Start, FileKind::History, FileKind::OldError})
        EXPECT_EQ(fileKindOfExtension(extensionOf(kind)), kind) << extensionOf(kind);
    EXPECT_STREQ(extensionOf(FileKind::OldError), "OLD");
    EXPECT_STREQ(extensionOf(FileKind::None), "");
}

// An index line's kind is read by its first letter: "E/S" is a kind 2 module's pair.
TEST(FileKind, IndexKindsAreReadByTheirFirstLetter) {
    struct Case {
        char letter;
        FileKind kind;
    } cases[] = {{'H', FileKind::History}, {'o', FileKind::OldError}, {'E', FileKind::Error}, {'s', FileKind::Start},
                 {'X', FileKind::None},    {'/', FileKind::None},     {'\0', FileKind::None}};
    // The letter is printed as a number so that a failing NUL case stays readable.
    for (const Case& c : cases) EXPECT_EQ(fileKindOfInitial(c.letter), c.kind) << static_cast<int>(c.letter);
}
