// The view flow's serial prompt over any index and any keys: a serial it accepts is the
// first word typed, an entry of the index holds it (first 8 characters, case ignored),
// and the file kind is that entry's.
#include <cctype>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "index/index_table.h"
#include "app/view_flow.h"
#include "platform/folder_ops.h"

namespace {

constexpr const char* Name = "view_serial";

bool sameSerial(const std::string& word, const std::string& stored) {
    return equalIgnoringCase(word.substr(0, 8), stored.substr(0, 8));
}

}  // namespace

void checkViewSerial(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::string keys = in.part();
    std::string index = in.rest();
    FuzzProgram program;
    ProgramState& ps = program.ps;
    writeFileBytes(IndexFileName, index);
    importIndex(ps.console, ps.index);
    ps.settings.indexName = "FUZZ";
    pressFuzzKeys(program.rig->terminal, keys);
    askModuleSerial(ps);
    if (ps.abortRequested) return;
    std::string word = ps.view.currentFileName.str();
    FUZZ_REQUIRE(Name, !word.empty() && word.find(' ') == std::string::npos && word[0] != '.',
                 "accepted serial " + printable(word));
    const IndexRecord* entry = nullptr;
    for (const IndexRecord& r : ps.index.table) {
        if (sameSerial(word, r.moduleSerial.str())) {
            entry = &r;
            break;
        }
    }
    FUZZ_REQUIRE(Name, entry != nullptr, "serial " + printable(word) + " accepted but not in the index");
    FUZZ_REQUIRE(Name, ps.view.fileKind == fileKindOfInitial(entry->kind.c_str()[0]), "file kind not the entry's");
}
