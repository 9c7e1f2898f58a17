// Values, and the choice of engine by the look of the target.
#include "fleet/fleet_engine.h"

#include <charconv>
#include <cstdlib>

#include "fleet/postgres_engine.h"
#include "fleet/sqlite_engine.h"

// Builds the typed values that statements bind, opens the engine a target calls for, and runs the
// parent-and-children write on top of an engine's own calls. writeWithChildren begins the
// transaction, writeChildrenOf inserts the parent and then its children under the returned id, and
// only a full write is committed.
SqlValue sqlNull() { return SqlValue{}; }
SqlValue sqlInteger(long long value) {
    SqlValue v;
    v.kind = SqlValue::Kind::Integer;
    v.integer = value;
    return v;
}
SqlValue sqlReal(double value) {
    SqlValue v;
    v.kind = SqlValue::Kind::Real;
    v.real = value;
    return v;
}
// "12.50" gives real 12.5 and text "12.50", so the written digits survive. from_chars takes no
// leading space or plus sign, and value stays 0.0 when nothing can be parsed.
SqlValue sqlDecimal(std::string_view digits) {
    double value = 0.0;  // C locale whatever the user's
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    SqlValue v = sqlReal(value);
    v.text.assign(digits);
    return v;
}
SqlValue sqlText(std::string value) {
    SqlValue v;
    v.kind = SqlValue::Kind::Text;
    v.text = std::move(value);
    return v;
}

bool isPostgresTarget(const std::string& target) {
    if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) return true;
    // A connection string: keyword=value pairs. A file path has no "=" before its first "/".
    std::size_t equals = target.find('=');
    // "host=/run/db" has its "=" first and counts as PostgreSQL, as does "host=db", where npos for
    // the missing slash is the larger; "data/a=b.db" is a file.
    return equals != std::string::npos && equals > 0 && target.find('/') > equals;
}

std::unique_ptr<FleetEngine> openFleetEngine(const std::string& target, std::string& error) {
    if (isPostgresTarget(target)) return openPostgresEngine(target, error);
    return openSqliteEngine(target, error);
}

namespace {

ParentWritten writeChildrenOf(FleetEngine& engine, ParentWrite& write, std::string& error) {
    SqlRows ids;
    if (!engine.execute(write.insertParent, write.parent, &ids, error)) return ParentWritten::Failed;
    if (ids.empty()) return ParentWritten::AlreadyThere;
    const SqlValue id = sqlInteger(std::strtoll(ids[0][0].text.c_str(), nullptr, 10));
    for (ChildRows& child : write.children) {
        // Slot 0 of each row must already exist: the id overwrites it and is not added.
        for (auto& row : child.rows) row[0] = id;
        if (!child.rows.empty() && !engine.insertMany(child.table, child.columns, child.rows, error))
            return ParentWritten::Failed;
    }
    return ParentWritten::Written;
}

}  // namespace

ParentWritten FleetEngine::writeWithChildren(ParentWrite& write, std::string& error) {
    if (!beginParentWrite(error)) return ParentWritten::Failed;
    ParentWritten written = writeChildrenOf(*this, write, error);
    if (written == ParentWritten::Written && !commit(error)) written = ParentWritten::Failed;
    // AlreadyThere rolls back too, since the transaction begun must still end; a failed commit
    // arrives here as Failed.
    if (written != ParentWritten::Written) rollback();
    return written;
}
