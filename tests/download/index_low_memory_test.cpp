// The index table when the allocator refuses it more room: a download whose entry does
// not fit, and an index file that does not fit in whole. The allocation is refused by
// the global operator new of this test program, armed only inside these tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "index/index_table.h"
#include "frame/screen_frame.h"
#include "tests/support/test_support.h"

namespace {

// Allocations of at least this many bytes fail while armed (0: none fail).
std::size_t refuseFrom = 0;

void* allocate(std::size_t size) {
    if (refuseFrom != 0 && size >= refuseFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

struct RefuseLargeAllocations {
    explicit RefuseLargeAllocations(std::size_t bytes) { refuseFrom = bytes; }
    ~RefuseLargeAllocations() { refuseFrom = 0; }
};

IndexRecord entry(const std::string& serial, const std::string& owner) {
    IndexRecord r;
    r.moduleSerial = serial;
    r.kind = "HIS";
    r.downloadDate = "03/07/08";
    r.owner = owner;
    r.heaterSerial = "H";
    return r;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(IndexLowMemory, AnEntryThatDoesNotFitLeavesTheTableAsItWas) {
    auto rig = makeTestRig();
    rig->terminal.recordsShown = false;  // the screens it keeps would need large blocks
    ProgramState& ps = rig->ps();
    drawBanner(ps.console, false);
    ps.index.table = {entry("C2", "B"), entry("C3", "C")};
    ps.index.table.shrink_to_fit();
    ps.index.count = 2;
    ps.files.moduleSerial = "C1";
    ps.download.ownerName = "A";
    ps.files.kind = FileKind::History;
    pressKey(rig->terminal, namedKey(NamedKey::Up));  // an extended key is taken whole
    {
        RefuseLargeAllocations refuse(2 * sizeof(IndexRecord) + 1);
        addToIndex(ps);
    }
    EXPECT_EQ(ps.console.pendingKeyCode, -1);
    EXPECT_EQ(ps.index.table.size(), 2u);
    EXPECT_EQ(ps.index.count, 2);
    EXPECT_TRUE(ps.index.changed);
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 58), " Index incomplete - LOW MEMORY - Press any key to continue");
    EXPECT_EQ(ps.console.windowTop, 4);
    EXPECT_TRUE(rig->terminal.script.empty());  // it waited for the key
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    // A module already in the table needs no room: its entry is overwritten.
    ps.files.moduleSerial = "c3";
    {
        RefuseLargeAllocations refuse(2 * sizeof(IndexRecord) + 1);
        addToIndex(ps);
    }
    ASSERT_EQ(ps.index.table.size(), 2u);
    EXPECT_EQ(ps.index.table[0].moduleSerial.str(), "c3");
    EXPECT_EQ(ps.index.table[0].owner.str(), "A");
}

TEST(IndexLowMemory, ImportKeepsTheRecordsThatFitAndSaysHowFarItGot) {
    TempFolder folder;
    std::string file;
    for (int i = 9; i >= 0; --i) file += "C" + std::to_string(i) + ",HIS,03/07/08,OWNER" + std::to_string(i) + ",H\r\n";
    writeFileBytes(IndexFileName, file);
    auto rig = makeTestRig();
    rig->terminal.recordsShown = false;  // the screens it keeps would need large blocks
    ProgramState& ps = rig->ps();
    drawBanner(ps.console, false);
    typeText(rig->terminal, "x");
    {
        // Room for two records, not for a third (the table doubles as it grows).
        RefuseLargeAllocations refuse(3 * sizeof(IndexRecord));
        importIndex(ps.console, ps.index);
    }
    ASSERT_EQ(ps.index.table.size(), 2u);
    EXPECT_EQ(ps.index.count, 2);
    EXPECT_EQ(ps.index.table[0].moduleSerial.str(), "C8");  // sorted
    EXPECT_EQ(ps.index.table[1].moduleSerial.str(), "C9");
    EXPECT_TRUE(ps.index.changed);
    const std::string expected = "Index Table size: " + std::to_string(3 * sizeof(IndexRecord)) + " No of records: 3";
    bool shown = false;
    for (int r = 1; r <= 25; ++r) shown = shown || screenRow(ps.console, r).find(expected) != std::string::npos;
    EXPECT_TRUE(shown) << expected;
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 58), " Index incomplete - LOW MEMORY - Press any key to continue");
    EXPECT_EQ(ps.console.windowTop, 4);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

}  // namespace
