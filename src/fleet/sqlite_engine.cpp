// FleetEngine on libsqlite3.
#include "fleet/sqlite_engine.h"

#include <map>
#include <unistd.h>
#include <sqlite3.h>

namespace {

// Runs the fleet database's statements on one SQLite connection. openSqliteEngine opens the file,
// sets this wait of two minutes, hands the connection to the engine and then switches on the
// write-ahead log and the other settings through it. Apart from scripts and transaction control,
// statements pass through prepared, bindAll and runStatement in that order, and the compiled ones
// are kept for the engine's life. The same wait bounds both SQLite's own waiting for a lock and
// the retries for the log.
constexpr int BusyWaitMilliseconds = 120000;

// Owns the connection from its construction on. It is opened without SQLite's mutex, so two
// threads must not use one engine at the same time.
class SqliteEngine final : public FleetEngine {
public:
    SqliteEngine(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteEngine() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has some.
        for (auto& entry : statements_) sqlite3_finalize(entry.second);
        sqlite3_close(db_);
    }

    std::string targetName() const override { return path_; }

    std::string typeName(SqlType type) const override {
        switch (type) {
        // In exactly this spelling the column is SQLite's rowid, so an insert that gives no id is
        // assigned one.
        case SqlType::Id: return "INTEGER PRIMARY KEY";
        case SqlType::Integer: return "INTEGER";
        case SqlType::Real: return "REAL";
        case SqlType::Text: return "TEXT";
        }
        return "TEXT";
    }

    bool executeScript(const std::string& sql, std::string& error) override {
        char* message = nullptr;
        // Stops at the first statement that fails; those before it stand unless a transaction
        // around them is rolled back.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = message != nullptr ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }

    bool execute(const std::string& sql, const std::vector<SqlValue>& params, SqlRows* rows,
                 std::string& error) override {
        sqlite3_stmt* statement = prepared(sql, error);
        if (statement == nullptr || !bindAll(statement, params, error)) return false;
        return runStatement(statement, rows, error);
    }

    // IMMEDIATE takes the write lock at the start, so the waiting is done here and not at the
    // first write, where a transaction that has already read may be refused at once.
    bool beginWrite(std::string& error) override { return executeScript("BEGIN IMMEDIATE", error); }
    bool commit(std::string& error) override { return executeScript("COMMIT", error); }
    void rollback() override {
        // Autocommit is off only inside a transaction. SQLite ends some by itself on errors such
        // as a full disk, and a ROLLBACK would then fail.
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Runs one INSERT once a row: columns a and b give "(a,b) VALUES (?1,?2)". It opens no
    // transaction, so after a failure the earlier rows go only if the caller rolls back.
    bool insertMany(const std::string& table, const std::vector<std::string>& columns,
                    const std::vector<std::vector<SqlValue>>& rows, std::string& error) override {
        std::string sql = "INSERT INTO " + table + " (";
        std::string values;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? "," : "") + columns[i];
            values += (i ? ",?" : "?") + std::to_string(i + 1);
        }
        sql += ") VALUES (" + values + ")";
        sqlite3_stmt* statement = prepared(sql, error);
        if (statement == nullptr) return false;
        for (const auto& row : rows)
            if (!bindAll(statement, row, error) || !runStatement(statement, nullptr, error)) return false;
        return true;
    }

private:
    // The key is the SQL text itself, so values belong in parameters: written into the text, they
    // would add a statement each time. The map owns what is returned.
    sqlite3_stmt* prepared(const std::string& sql, std::string& error) {
        auto found = statements_.find(sql);
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return nullptr;
        }
        statements_.emplace(sql, statement);
        return statement;
    }

    bool bindAll(sqlite3_stmt* statement, const std::vector<SqlValue>& params, std::string& error) {
        // A statement that has been stepped takes no new values until it is reset, and the reset
        // keeps the old ones; clearing them makes a parameter not given NULL.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            int at = static_cast<int>(i + 1), rc = SQLITE_OK;
            switch (v.kind) {
            case SqlValue::Kind::Null: rc = sqlite3_bind_null(statement, at); break;
            case SqlValue::Kind::Integer: rc = sqlite3_bind_int64(statement, at, v.integer); break;
            case SqlValue::Kind::Real: rc = sqlite3_bind_double(statement, at, v.real); break;
            case SqlValue::Kind::Text:
                // SQLITE_STATIC means SQLite does not copy the text, so `params` must outlive the
                // run. Both callers run the statement before their values go.
                rc = sqlite3_bind_text(statement, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK) {
                error = sqlite3_errmsg(db_);
                return false;
            }
        }
        return true;
    }

    bool runStatement(sqlite3_stmt* statement, SqlRows* rows, std::string& error) {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            // Steps on to the end even when no one wants the rows, as the statement is complete
            // only at SQLITE_DONE.
            if (rows == nullptr) continue;
            SqlRow row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                SqlCell cell;
                // Asked before the text is fetched, which may convert the value. A NULL has no
                // text to point to, and the flag keeps it apart from an empty string.
                cell.null = sqlite3_column_type(statement, c) == SQLITE_NULL;
                if (!cell.null) cell.text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.push_back(std::move(cell));
            }
            rows->push_back(std::move(row));
        }
        bool done = rc == SQLITE_DONE;
        if (!done) error = sqlite3_errmsg(db_);
        // Left unreset, a statement that stopped early could keep its lock.
        sqlite3_reset(statement);
        return done;
    }

    sqlite3* db_;
    std::string path_;
    std::map<std::string, sqlite3_stmt*> statements_;
};

// The switch to WAL needs the file to itself, and SQLite does not wait for that on its
// own: while another program holds it, try again a little later.
bool useWriteAheadLog(FleetEngine& engine, std::string& why) {
    constexpr int RetryMilliseconds = 10;
    // Counts only the pauses, 10 ms a round, not the time spent in the attempts.
    for (int waited = 0;; waited += RetryMilliseconds) {
        SqlRows mode;
        if (engine.execute("PRAGMA journal_mode=WAL", {}, &mode, why) && !mode.empty() && mode[0][0].text == "wal")
            return true;
        if (why.empty()) why = "cannot keep a write-ahead log";
        if (why.find("locked") == std::string::npos || waited >= BusyWaitMilliseconds) return false;
        ::usleep(RetryMilliseconds * 1000);
    }
}

}  // namespace

std::unique_ptr<FleetEngine> openSqliteEngine(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // A failed open usually still leaves a handle to be closed; a null one is ignored.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, BusyWaitMilliseconds);
    // From here the engine closes the connection, also on the early return below.
    auto engine = std::make_unique<SqliteEngine>(db, path);
    std::string why;
    // SQLite keeps foreign_keys for each connection and ignores the setting inside a transaction,
    // so it is set here, before any begins.
    if (!useWriteAheadLog(*engine, why) ||
        !engine->executeScript("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON", why)) {
        error = path + ": " + why;
        return nullptr;
    }
    return engine;
}
