// The seam between the fleet database's SQL and the engine that runs it: SQLite for a
// laptop's own file, PostgreSQL for a depot's shared server. Every statement is written
// once with numbered parameters (?1, ?2, ...) and bound, never spliced into the text.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A bound parameter or a cell of a result.
struct SqlValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    long long integer = 0;
    double real = 0.0;
    std::string text;  // Text; for Real, the decimal digits it was read from, when known
};
SqlValue sqlNull();
SqlValue sqlInteger(long long value);
SqlValue sqlReal(double value);
// A number as written in decimal: its value, and its digits for an engine that takes text.
SqlValue sqlDecimal(std::string_view digits);
SqlValue sqlText(std::string value);

// Results come back as text (empty and null told apart), in the engine's own spelling
// of numbers.
struct SqlCell {
    std::string text;
    bool null = true;
};
using SqlRow = std::vector<SqlCell>;
using SqlRows = std::vector<SqlRow>;

// The column types the schema names, spelled by each engine.
enum class SqlType { Id, Integer, Real, Text };

// Rows of one table that hang on a parent row: the first column is the parent's id, its
// value in each row filled in by the write.
struct ChildRows {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;
};

// A parent row and its children, written in one transaction of their own. `insertParent`
// inserts the parent with "?N" parameters and returns its id, or no row where it is there
// already (ON CONFLICT ... DO NOTHING RETURNING id); then none of the children is written.
struct ParentWrite {
    std::string insertParent;
    std::vector<SqlValue> parent;
    std::vector<ChildRows> children;
};

enum class ParentWritten { Written, AlreadyThere, Failed };

class FleetEngine {
public:
    virtual ~FleetEngine() = default;
    // The target as it may be shown: a path, or a connection without its password.
    virtual std::string targetName() const = 0;
    virtual std::string typeName(SqlType type) const = 0;
    // Statements without parameters, separated by ";" (the schema).
    virtual bool executeScript(const std::string& sql, std::string& error) = 0;
    // One statement; its result rows into `rows` when given.
    virtual bool execute(const std::string& sql, const std::vector<SqlValue>& params, SqlRows* rows,
                         std::string& error) = 0;
    // A write transaction: at most one writer at a time, waiting its turn.
    virtual bool beginWrite(std::string& error) = 0;
    virtual bool commit(std::string& error) = 0;
    virtual void rollback() = 0;
    // Many rows into one table by the engine's fastest path (a reused prepared statement,
    // COPY), inside the transaction begun.
    virtual bool insertMany(const std::string& table, const std::vector<std::string>& columns,
                            const std::vector<std::vector<SqlValue>>& rows, std::string& error) = 0;
    // The parent and its children in a transaction of their own (begun by beginParentWrite);
    // nothing of it when any part fails.
    ParentWritten writeWithChildren(ParentWrite& write, std::string& error);
    // By default the writer's turn; an engine whose unique keys keep two writers of the
    // same parent apart may begin without waiting for it.
    virtual bool beginParentWrite(std::string& error) { return beginWrite(error); }
    // How many connections may usefully write such parents at once: one where writers
    // take turns on the whole database.
    virtual int writersAtOnce() { return 1; }
    // After many rows were imported: the planner's figures of the tables the reports join
    // brought up to date, so that a report right after a large import is planned for the
    // rows there are. Only an optimisation: a failure changes nothing imported.
    virtual void refreshReportStatistics() {}
};

// A target names a PostgreSQL server when it is a postgresql:// or postgres:// URI or a
// libpq connection string ("host=... dbname=..."); anything else is an SQLite file.
bool isPostgresTarget(const std::string& target);

// Opens the database, or null with `error` naming the target (never a password) and why.
std::unique_ptr<FleetEngine> openFleetEngine(const std::string& target, std::string& error);
