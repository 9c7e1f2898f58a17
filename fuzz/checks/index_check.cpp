// VANTOLIX.IND: whatever a damaged or foreign index file holds, importing it, saving it
// and importing the saved file gives the same records, and saving those gives the same
// bytes; the index list then draws and moves over the records.
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "index/index_list.h"
#include "index/index_table.h"

namespace {

constexpr const char* Name = "index";

std::string recordText(const IndexRecord& r) {
    return printable(r.moduleSerial.view()) + "|" + printable(r.kind.view()) + "|" + printable(r.downloadDate.view()) +
           "|" + printable(r.owner.view()) + "|" + printable(r.heaterSerial.view());
}

std::vector<IndexRecord> importedFrom(ProgramState& ps) {
    freeIndex(ps.index);
    importIndex(ps.console, ps.index);
    return ps.index.table;
}

}  // namespace

void checkIndex(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::string keys = in.part();
    std::string file = in.rest();
    FuzzProgram program;
    ProgramState& ps = program.ps;
    writeFileBytes(IndexFileName, file);
    std::vector<IndexRecord> first = importedFrom(ps);
    saveIndex(ps.console, ps.index, ps.fileFaults);
    const std::string saved = readFileBytes(IndexFileName);
    std::vector<IndexRecord> second = importedFrom(ps);
    FUZZ_REQUIRE(Name, first.size() == second.size(),
                 std::to_string(first.size()) + " records read back as " + std::to_string(second.size()));
    for (std::size_t i = 0; i < first.size(); ++i)
        FUZZ_REQUIRE(Name, recordText(first[i]) == recordText(second[i]),
                     "record " + recordText(first[i]) + " read back as " + recordText(second[i]));
    saveIndex(ps.console, ps.index, ps.fileFaults);
    FUZZ_REQUIRE(Name, readFileBytes(IndexFileName) == saved, "the second save wrote other bytes");
    ps.settings.indexName = "FUZZ";
    pressFuzzKeys(program.rig->terminal, keys);
    browseIndex(ps.console, ps.index, ps.settings);
}
