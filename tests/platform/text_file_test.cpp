// CR LF text files, the atomic writer and the case-blind folder look-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "tests/support/test_support.h"

namespace {

TEST(TextFile, LineFeedsLandAsCrLfAndCrLfInAFormatAsCrCrLf) {
    TempFolder folder;
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT"));
    EXPECT_EQ(writeFormat(w, "%s\n", "ONE"), 4);
    EXPECT_EQ(writeText(w, "TWO\r\n\f"), 6);
    ASSERT_TRUE(commitWriter(w));
    EXPECT_EQ(readFileBytes("OUT.TXT"), "ONE\r\nTWO\r\r\n\f");
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"OUT.TXT"});   // no temporary file left
}

TEST(TextFile, AFailedWriteLeavesThePreviousFileAndNoTemporaryFile) {
    TempFolder folder;
    writeFileBytes("OUT.TXT", "previous\r\n");
    TextWriter w;
    ASSERT_TRUE(openAtomicWriter(w, "OUT.TXT"));
    {
        FileSizeLimit limit(64);
        for (int i = 0; i < 100; ++i) writeText(w, "0123456789\n");
        EXPECT_FALSE(commitWriter(w));
    }
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(readFileBytes("OUT.TXT"), "previous\r\n");
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"OUT.TXT"});
}

TEST(TextFile, ChunksEndAfterTheLineFeedOrAtTheCharacterLimit) {
    TempFolder folder;
    writeFileBytes("IN.TXT", "AB\r\n" + std::string(130, 'x') + "\nC\rD\r\nLAST");
    TextReader r;
    ASSERT_TRUE(openTextReader(r, "IN.TXT"));
    std::string line;
    std::vector<std::string> chunks;
    while (readTextChunk(r, line, 119)) chunks.push_back(line);
    closeTextReader(r);
    const std::vector<std::string> expected = {"AB\n", std::string(119, 'x'), std::string(11, 'x') + "\n",
                                               "C\rD\n", "LAST"};
    EXPECT_EQ(chunks, expected);
    std::string withEnd = "X\r\n";
    stripLineEnd(withEnd);
    EXPECT_EQ(withEnd, "X");
}

// The head reader gives the chunks the stream reader gives, whatever its buffer's size:
// a CR at the end of one buffer and its LF (or another character) at the start of the
// next, a line longer than the buffer, the end of the file.
TEST(TextFile, TheHeadReaderChunksAsTheStreamReaderDoes) {
    TempFolder folder;
    const std::string text = "AB\r\n" + std::string(130, 'x') + "\nC\rD\r\nE\r\rF\r\nLAST\r";
    writeFileBytes("IN.TXT", text);
    auto chunksOf = [](auto& reader, auto close) {
        std::string line;
        std::vector<std::string> chunks;
        while (readTextChunk(reader, line, 119)) chunks.push_back(line);
        close(reader);
        return chunks;
    };
    TextReader stream;
    ASSERT_TRUE(openTextReader(stream, "IN.TXT"));
    const std::vector<std::string> expected = chunksOf(stream, closeTextReader);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected.back(), "LAST\r");
    for (std::size_t size : {1, 2, 3, 4, 5, 7, 512}) {
        std::vector<char> buffer(size);
        HeadReader head;
        ASSERT_TRUE(openHeadReader(head, "IN.TXT", buffer.data(), buffer.size()));
        EXPECT_EQ(chunksOf(head, closeHeadReader), expected) << "buffer of " << size;
        EXPECT_FALSE(head.failed);
    }
    // A folder opens but cannot be read: the reader says so.
    ASSERT_EQ(::mkdir("SUB", 0755), 0);
    char buffer[16];
    HeadReader folderReader;
    ASSERT_TRUE(openHeadReader(folderReader, "SUB", buffer, sizeof buffer));
    std::string line;
    EXPECT_FALSE(readTextChunk(folderReader, line, 119));
    EXPECT_TRUE(folderReader.failed);
    closeHeadReader(folderReader);
}

TEST(FolderOps, NamesAreFoundWithoutRegardToLetterCase) {
    TempFolder folder;
    writeFileBytes("c12345.his", "x");
    EXPECT_EQ(findNameIgnoringCase(".", "C12345.HIS"), "c12345.his");
    EXPECT_TRUE(fileExistsIgnoringCase(".", "C12345.his"));
    EXPECT_EQ(resolveNameIgnoringCase("C12345.HIS"), "c12345.his");
    EXPECT_EQ(resolveNameIgnoringCase("C99999.HIS"), "C99999.HIS");
    ASSERT_TRUE(makeFolder("SUB"));
    EXPECT_FALSE(fileExistsIgnoringCase(".", "sub"));   // a folder is not a file
    EXPECT_FALSE(makeFolder("MISSING/SUB"));
}

}  // namespace
