// CR LF text files: the reader against a plain reference of its rule (a CR right before
// an LF is dropped, a chunk ends after an LF or at its size), and the writer against its
// rule (every LF written as CR LF, nothing else changed).
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

namespace {

constexpr const char* Name = "text_file";
constexpr const char* FileName = "TEXT.TXT";

// The chunks the reader must give: the file with every CR LF made LF, cut after each LF
// and every `maxChars` characters.
std::vector<std::string> referenceChunks(const std::string& bytes, std::size_t maxChars) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(bytes[i]);
    }
    std::vector<std::string> chunks;
    std::string chunk;
    for (char c : text) {
        chunk.push_back(c);
        if (c == '\n' || chunk.size() == maxChars) {
            chunks.push_back(chunk);
            chunk.clear();
        }
    }
    if (!chunk.empty()) chunks.push_back(chunk);
    return chunks;
}

void checkReader(const std::string& bytes, std::size_t maxChars) {
    writeFileBytes(FileName, bytes);
    TextReader reader;
    FUZZ_REQUIRE(Name, openTextReader(reader, FileName), "file not opened");
    std::vector<std::string> chunks;
    std::string chunk;
    while (readTextChunk(reader, chunk, maxChars)) chunks.push_back(chunk);
    closeTextReader(reader);
    std::vector<std::string> expected = referenceChunks(bytes, maxChars);
    FUZZ_REQUIRE(Name, chunks.size() == expected.size(),
                 "chunk count " + std::to_string(chunks.size()) + " for " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < chunks.size(); ++i)
        FUZZ_REQUIRE(Name, chunks[i] == expected[i], "chunk " + std::to_string(i) + " reads " + printable(chunks[i]));
}

void checkWriter(const std::string& text, bool atomic) {
    TextWriter writer;
    bool opened = atomic ? openAtomicWriter(writer, FileName) : openStreamWriter(writer, FileName);
    FUZZ_REQUIRE(Name, opened, "writer not opened");
    FUZZ_REQUIRE(Name, writeText(writer, text) == static_cast<int>(text.size()), "write not counted");
    FUZZ_REQUIRE(Name, commitWriter(writer), "write not completed");
    std::string expected;
    for (char c : text) {
        if (c == '\n') expected.push_back('\r');
        expected.push_back(c);
    }
    FUZZ_REQUIRE(Name, readFileBytes(FileName) == expected, "file does not hold what was written");
}

}  // namespace

void checkTextFile(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::uint8_t mode = in.byte();
    std::size_t maxChars = mode % 130 + 1;
    std::string bytes = in.rest();
    TempFolder folder;
    checkReader(bytes, maxChars);
    checkWriter(bytes, (mode & 0x80) != 0);
}
