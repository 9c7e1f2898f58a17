// The one rule of what a download file is: the files it takes (damaged ones the viewer
// shows among them), the files it refuses with their reason, and the files it never
// opens in a way that could block.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "records/download_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Entry 0 is a blank placeholder, so the lines count from 1 and an empty input still gives a table
// with one unused entry. Line ends stay in the entry text as they came: "ab\r\ncd" becomes "",
// "ab\r\n" and "cd", with a lineCount of 2.
LineTable tableOf(const std::string& bytes) {
    LineTable t;
    t.lines.assign(1, std::string());
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t lf = bytes.find('\n', from);
        // The end lies one past the LF, or at the end of the bytes when no LF is left. It is
        // therefore always past the start, which is what lets the outer loop finish. A 302-byte
        // line is cut into entries of 119, 119 and 64 bytes.
        std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        // Entries of at most 119 characters, as loadFileLines makes them.
        for (std::size_t at = from; at < end; at += LineChunkCharacters)
            t.lines.push_back(bytes.substr(at, std::min<std::size_t>(LineChunkCharacters, end - at)));
        from = end;
    }
    // One less than the vector's size, because the placeholder at index 0 is no line.
    t.lineCount = static_cast<int>(t.lines.size()) - 1;
    return t;
}

const std::string Header = "O'NEIL\r\n12/05/2006\r\nH-778\r\nC12345\r\n";
const std::string HistorySummary =
    "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C\r\n";
// The fourth field is the total hours, which the last test expects back as 80.261.
const std::string Kind2Summary = "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n";
const std::string Kind2Record = " , , ,9.579,101,107,150,62.3,31.8,24.0\r\n";

// The same seed gives the same bytes on every run, so a case can expect one exact refusal. The
// unsigned arithmetic wraps by definition, and each byte is taken from bits 16 to 23, since the
// lowest bits of such a generator repeat quickly. Seed 7 first becomes 3429651764, which shifted
// gives 52332 and so the byte 108.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(seed >> 16));
    }
    return bytes;
}

TEST(DownloadFile, NamesInAnyCase) {
    const std::pair<const char*, FileKind> cases[] = {
        {"C12345.HIS", FileKind::History}, {"c1.err", FileKind::Error},    {"dir.d/C1.Str", FileKind::Start},
        {"C1.OLD", FileKind::OldError},    {"C1.SML", FileKind::None},     {"C1", FileKind::None},
        {".HIS", FileKind::None},          {"dir.HIS/C1", FileKind::None},
    };
    // Only a dot in the last part of the path counts, and something must stand before it: ".HIS"
    // and "dir.HIS/C1" have no kind, while "dir.d/C1.Str" has one.
    for (const auto& [name, kind] : cases) EXPECT_EQ(downloadKindOfName(name), kind) << name;
}

TEST(DownloadFile, TheRuleTakesWhatTheViewerShowsAndTellsWhyItRefusesTheRest) {
    struct Case {
        const char* name;
        std::string bytes;
        FileKind kind;
        const char* why;  // nullptr: taken
    };
    const std::string longOwner(300, 'A');  // spans three entries of the viewer's table
    // Strings with a NUL inside are built with an explicit length, as the plain literal would be
    // cut at the NUL. The over-long line has one character more than DownloadLineLimit, so it sits
    // just past the edge.
    const Case cases[] = {
        {"history file", Header + HistorySummary, FileKind::History, nullptr},
        {"error file with records", Header + Kind2Summary + Kind2Record, FileKind::Error, nullptr},
        {"kind 2 summary line with an 11th field", Header + "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0,7\r\n",
         FileKind::Error, nullptr},
        {"too few summary fields: shown blank", Header + "1,2,3\r\n", FileKind::History, nullptr},
        {"only three header lines, as the index takes them", "O'NEIL\r\n12/05/2006\r\nH-778\r\n", FileKind::History,
         nullptr},
        {"empty", "", FileKind::Start, nullptr},
        {"a header line longer than the viewer's entries", longOwner + "\r\n12/05/2006\r\nH\r\nC1\r\n" + Kind2Summary,
         FileKind::Start, nullptr},
        {"no final line end", Header + "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0", FileKind::OldError, nullptr},
        {"a tab, a CR and a DOS end mark", "O'NEIL\tTRUCKS\r\r\n12/05/2006\r\nH\r\nC1\r\n\x1a", FileKind::Error,
         nullptr},
        {"binary bytes past the head are records the viewer shows",
         Header + Kind2Summary + std::string("\0\x01\x02", 3), FileKind::Error, nullptr},
        {"a NUL byte in the owner", std::string("O'N\0IL\r\n", 8) + "12/05/2006\r\nH\r\nC1\r\n" + Kind2Summary,
         FileKind::Error, "not a download file (line 1 is not text)"},
        {"an escape in the summary line", Header + "3,1234,\x1b[2J,80.261\r\n", FileKind::OldError,
         "not a download file (line 5 is not text)"},
        {"random bytes", randomBytes(4096, 7), FileKind::History, "not a download file (line 1 is not text)"},
        {"zero bytes, as a sparse file reads", std::string(20000, '\0'), FileKind::History,
         "not a download file (line 1 is not text)"},
        {"a line longer than any download file's", Header + std::string(DownloadLineLimit + 1, '1') + "\r\n",
         FileKind::Error, "not a download file (line 5 is over 8192 characters)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        // The same verdict from the viewer's table and from the first lines alone.
        bool taken = checkDownloadLines(tableOf(c.bytes), why);
        // This verdict on the table is also what both readings of the file on disk are held to
        // further down.
        EXPECT_EQ(taken, c.why == nullptr);
        if (c.why) {
            EXPECT_EQ(why, c.why);
        }
        TempFolder folder;
        std::string name = std::string("c1.") + extensionOf(c.kind);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));  // found in any case
        writeFileBytes(name, c.bytes);
        DownloadFile f;
        std::string readWhy;
        EXPECT_EQ(readDownloadFile(name, f, readWhy), taken);
        if (c.why) {
            EXPECT_EQ(readWhy, c.why);
        }
        // The export's reading, which leaves the lines where it read them, says the same.
        DownloadEntries entries;
        std::string entriesWhy;
        EXPECT_EQ(readDownloadEntries(name, entries, entriesWhy), taken);
        // Compared for taken files too, so both readings must leave the same text in their reason
        // even when they refuse nothing.
        EXPECT_EQ(entriesWhy, readWhy);
    }
}

TEST(DownloadFile, OnlyARegularFileIsOpenedAndNothingBlocks) {
    TempFolder folder;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The setup
    // calls are asserted because a failed one would make its case report a missing file instead.
    ASSERT_EQ(::mkfifo("C66666.HIS", 0644), 0);
    ASSERT_EQ(::mkdir("C77777.HIS", 0755), 0);
    // The link is followed when the kind is judged, so the reason speaks of a device. Reading
    // /dev/zero to its end would never finish.
    ASSERT_EQ(::symlink("/dev/zero", "C88888.HIS"), 0);
    // Neither C99999.HIS nor NOTES.TXT is created, yet their reasons differ: the name is judged
    // before a missing file is reported.
    const std::pair<const char*, const char*> cases[] = {
        {"C66666.HIS", "is a FIFO, not a download file"},
        {"C77777.HIS", "is a folder, not a download file"},
        {"C88888.HIS", "is a device, not a download file"},
        {"C99999.HIS", "cannot be read (No such file or directory)"},
        {"NOTES.TXT", "not a download file (the name must end in .ERR, .STR, .HIS or .OLD)"},
    };
    for (const auto& [name, expected] : cases) {
        auto before = std::chrono::steady_clock::now();
        DownloadFile f;
        std::string why;
        EXPECT_FALSE(readDownloadFile(name, f, why)) << name;
        EXPECT_EQ(why, expected) << name;
        DownloadEntries entries;
        std::string entriesWhy;
        EXPECT_FALSE(readDownloadEntries(name, entries, entriesWhy)) << name;
        EXPECT_EQ(entriesWhy, expected) << name;
        // One limit covers both readings of a case, and is checked only once both have returned.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1)) << name;
    }
}

// Where an entry of the viewer's table ends: at LF or CR LF within its 119 characters; a
// CR on its own is a character; a line end past the characters begins the next entry.
TEST(DownloadFile, EntriesEndWhereTheViewersLinesEnd) {
    // These two lengths lie on either side of the limit. 118 characters and a line end fill one
    // entry, while after 119 characters the line end becomes an entry of its own.
    const std::string x118(118, 'x'), x119(119, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries;  // as the table holds them, LF for a line end
    };
    const Case cases[] = {
        {"LF and CR LF", "ab\r\ncd\n", {"ab\n", "cd\n"}},
        {"a CR on its own", "a\rb\n", {"a\rb\n"}},
        {"CR before CR LF", "ab\r\r\n", {"ab\r\n"}},
        {"a CR at the end", "ab\r", {"ab\r"}},
        {"no line end at the end", "ab\ncd", {"ab\n", "cd"}},
        {"118 characters and CR LF", x118 + "\r\nz", {x118 + "\n", "z"}},
        {"119 characters and LF", x119 + "\nz", {x119, "\n", "z"}},
        {"119 characters and CR LF", x119 + "\r\n", {x119, "\n"}},
        {"a CR on its own as the 119th character", x118 + "\ry\n", {x118 + "\r", "y\n"}},
        {"a line of three entries", std::string(250, 'x') + "\n", {x119, x119, std::string(12, 'x') + "\n"}},
        {"empty lines", "\n\r\n\n", {"\n", "\n", "\n"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineTable table;
        EXPECT_TRUE(loadLinesFromBytes(table, c.bytes));
        // Asserted, like the size below, because the loop indexes both results by the expected
        // count.
        ASSERT_EQ(table.lineCount, static_cast<int>(c.entries.size()));
        std::vector<LineEntry> entries;
        EXPECT_TRUE(splitLineEntries(c.bytes, entries));
        ASSERT_EQ(entries.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            // The table counts its lines from 1 and the split entries count from 0, hence the
            // offset.
            EXPECT_EQ(table.lines[i + 1], c.entries[i]) << i;
            // A split entry holds its text without the line end and only flags it, so the LF is
            // put back before comparing.
            EXPECT_EQ(std::string(entries[i].text) + (entries[i].lineEnd ? "\n" : ""), c.entries[i]) << i;
        }
    }
    // One byte past what a table holds is not taken, and told.
    const std::string full = std::string(static_cast<std::size_t>(LineTableCapacity), '\n');
    std::vector<LineEntry> entries;
    EXPECT_TRUE(splitLineEntries(full, entries));
    // Each LF makes one entry, so the extra "y" would need one more than the capacity. The refused
    // call still leaves exactly a full table's worth of entries, neither none nor those of both
    // calls added together.
    EXPECT_FALSE(splitLineEntries(full + "y", entries));
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(LineTableCapacity));
}

TEST(DownloadFile, ATakenFileComesWithItsHeaderAndLines) {
    TempFolder folder;
    writeFileBytes("c12345.err", Header + "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0,7\r\n" + Kind2Record);
    DownloadFile f;
    std::string why;
    ASSERT_TRUE(readDownloadFile("C12345.ERR", f, why)) << why;
    // The path is the name as found on disk, not the upper-case one asked for.
    EXPECT_EQ(f.path, "c12345.err");
    EXPECT_EQ(f.kind, FileKind::Error);
    // Four header lines, the summary and one record, each short enough for a single entry.
    EXPECT_EQ(f.table.lineCount, 6);
    EXPECT_TRUE(f.whole);
    EXPECT_EQ(f.header.owner, "O'NEIL");
    EXPECT_EQ(f.header.totalHours, "80.261");
}

}  // namespace
