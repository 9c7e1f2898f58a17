// FleetEngine on libpq.
#include "fleet/postgres_engine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <vector>

namespace {

// The key of the advisory lock every writer of the fleet database takes.
constexpr long long WriterLockKey = 0x56414E544F4C4958LL;  // "VANTOLIX"
constexpr const char* ConnectTimeoutSeconds = "10";
// The connections an import writes files with at once: the server works on several
// files while the next are read.
constexpr int ParallelWriters = 4;

std::string trimmedMessage(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// "?N" parameters as PostgreSQL writes them: "$N".
std::string postgresParameters(const std::string& sql) {
    std::string out = sql;
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '?' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '$';
    return out;
}

std::string realText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string valueText(const SqlValue& v) {
    switch (v.kind) {
    case SqlValue::Kind::Integer: return std::to_string(v.integer);
    case SqlValue::Kind::Real: return v.text.empty() ? realText(v.real) : v.text;
    case SqlValue::Kind::Text: return v.text;
    case SqlValue::Kind::Null: break;
    }
    return "";
}

// One field of COPY's text format: backslash, tab, LF and CR escaped, NULL as \N.
void appendCopyField(std::string& out, const SqlValue& v) {
    if (v.kind == SqlValue::Kind::Null) {
        out += "\\N";
        return;
    }
    for (char c : valueText(v)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
}

// One element of an array's text form: NULL bare, anything else quoted.
void appendArrayElement(std::string& out, const SqlValue& v) {
    if (v.kind == SqlValue::Kind::Null) {
        out += "NULL";
        return;
    }
    out.push_back('"');
    for (char c : valueText(v)) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// Column `column` of every row as one array parameter.
std::string arrayOfColumn(const std::vector<std::vector<SqlValue>>& rows, std::size_t column) {
    std::string out = "{";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out.push_back(',');
        appendArrayElement(out, rows[r][column]);
    }
    out.push_back('}');
    return out;
}

std::string arrayTypeName(SqlType type) {
    switch (type) {
    case SqlType::Id:
    case SqlType::Integer: return "bigint[]";
    case SqlType::Real: return "double precision[]";
    case SqlType::Text: return "text[]";
    }
    return "text[]";
}

// The parent's insert and each child table's rows as one statement: the children are
// unnested from one array parameter a column and take the id the parent's insert
// returns, so where it returns none (the parent there already) none is written.
std::string parentWithChildrenSql(const ParentWrite& write) {
    std::string sql = "WITH parent AS (" + postgresParameters(write.insertParent) + ")";
    std::size_t next = write.parent.size() + 1;
    for (std::size_t c = 0; c < write.children.size(); ++c) {
        const ChildRows& child = write.children[c];
        std::string columns, arrays;
        for (std::size_t i = 0; i < child.columns.size(); ++i) columns += (i ? "," : "") + child.columns[i];
        for (std::size_t i = 1; i < child.columns.size(); ++i)
            arrays += (i > 1 ? ",$" : "$") + std::to_string(next++) + "::" + arrayTypeName(child.types[i]);
        sql += ", child" + std::to_string(c) + " AS (INSERT INTO " + child.table + " (" + columns +
               ") SELECT parent.id, u.* FROM parent, unnest(" + arrays + ") AS u)";
    }
    return sql + " SELECT id FROM parent";
}

// The parameters of that statement as text, in its order.
std::vector<std::string> parentWithChildrenParameters(const ParentWrite& write) {
    std::vector<std::string> texts;
    for (const SqlValue& v : write.parent) texts.push_back(valueText(v));
    for (const ChildRows& child : write.children)
        for (std::size_t i = 1; i < child.columns.size(); ++i) texts.push_back(arrayOfColumn(child.rows, i));
    return texts;
}

class PostgresEngine final : public FleetEngine {
public:
    PostgresEngine(PGconn* conn, std::string name) : conn_(conn), name_(std::move(name)) {}
    ~PostgresEngine() override { PQfinish(conn_); }

    std::string targetName() const override { return name_; }

    std::string typeName(SqlType type) const override {
        switch (type) {
        case SqlType::Id: return "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
        case SqlType::Integer: return "BIGINT";
        case SqlType::Real: return "DOUBLE PRECISION";
        case SqlType::Text: return "TEXT";
        }
        return "TEXT";
    }

    bool executeScript(const std::string& sql, std::string& error) override {
        return resultOk(PQexec(conn_, sql.c_str()), nullptr, error);
    }

    bool execute(const std::string& sql, const std::vector<SqlValue>& params, SqlRows* rows,
                 std::string& error) override {
        const std::string* statement = prepared(sql, error);
        if (statement == nullptr) return false;
        std::vector<std::string> texts;
        std::vector<const char*> values;
        texts.reserve(params.size());
        for (const SqlValue& v : params) texts.push_back(valueText(v));
        for (std::size_t i = 0; i < params.size(); ++i)
            values.push_back(params[i].kind == SqlValue::Kind::Null ? nullptr : texts[i].c_str());
        PGresult* result = PQexecPrepared(conn_, statement->c_str(), static_cast<int>(values.size()), values.data(),
                                          nullptr, nullptr, 0);
        return resultOk(result, rows, error);
    }

    bool beginWrite(std::string& error) override {
        // One round trip: the lock is taken in the transaction it guards.
        static const std::string begin = "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(WriterLockKey) + ")";
        return executeScript(begin, error);
    }

    bool commit(std::string& error) override {
        PGresult* result = PQexec(conn_, "COMMIT");
        bool committed = PQresultStatus(result) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(result), "COMMIT") == 0;
        if (!committed)
            error = PQresultStatus(result) == PGRES_COMMAND_OK ? "the transaction was rolled back"
                                                               : trimmedMessage(PQerrorMessage(conn_));
        PQclear(result);
        return committed;
    }

    void rollback() override {
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
    }

    bool insertMany(const std::string& table, const std::vector<std::string>& columns,
                    const std::vector<std::vector<SqlValue>>& rows, std::string& error) override {
        if (rows.empty()) return true;
        std::string sql = "COPY " + table + " (";
        for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + columns[i];
        sql += ") FROM STDIN";
        PGresult* start = PQexec(conn_, sql.c_str());
        bool copying = PQresultStatus(start) == PGRES_COPY_IN;
        if (!copying) error = trimmedMessage(PQerrorMessage(conn_));
        PQclear(start);
        if (!copying) return false;
        std::string data;
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i > 0) data.push_back('\t');
                appendCopyField(data, row[i]);
            }
            data.push_back('\n');
        }
        bool sent =
            PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) == 1 && PQputCopyEnd(conn_, nullptr) == 1;
        bool ok = sent;
        for (PGresult* r; (r = PQgetResult(conn_)) != nullptr;) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) ok = false;
            PQclear(r);
        }
        if (!ok) error = trimmedMessage(PQerrorMessage(conn_));
        return ok;
    }

    // One statement is one transaction: the parent and its children all or nothing, and a
    // connection lost before its end leaves none of it. Writers need not take turns on the
    // lock for it: the unique key the parent's insert checks makes a second writer of the
    // same parent wait for the first and then insert nothing.
    ParentWritten writeWithChildren(ParentWrite& write, std::string& error) override {
        const std::string* statement = prepared(parentWithChildrenSql(write), error);
        if (statement == nullptr) return ParentWritten::Failed;
        std::vector<std::string> texts = parentWithChildrenParameters(write);
        std::vector<const char*> values;
        for (std::size_t i = 0; i < texts.size(); ++i)
            values.push_back(
                i < write.parent.size() && write.parent[i].kind == SqlValue::Kind::Null ? nullptr : texts[i].c_str());
        SqlRows ids;
        PGresult* result = PQexecPrepared(conn_, statement->c_str(), static_cast<int>(values.size()), values.data(),
                                          nullptr, nullptr, 0);
        if (!resultOk(result, &ids, error)) return ParentWritten::Failed;
        return ids.empty() ? ParentWritten::AlreadyThere : ParentWritten::Written;
    }

    int writersAtOnce() const override { return ParallelWriters; }

private:
    const std::string* prepared(const std::string& sql, std::string& error) {
        auto found = statements_.find(sql);
        if (found != statements_.end()) return &found->second;
        std::string name = "s";
        name += std::to_string(statements_.size() + 1);
        if (!resultOk(PQprepare(conn_, name.c_str(), postgresParameters(sql).c_str(), 0, nullptr), nullptr, error))
            return nullptr;
        return &statements_.emplace(sql, name).first->second;
    }

    bool resultOk(PGresult* result, SqlRows* rows, std::string& error) {
        ExecStatusType status = PQresultStatus(result);
        bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) error = trimmedMessage(PQerrorMessage(conn_));
        if (ok && rows != nullptr)
            for (int r = 0; r < PQntuples(result); ++r) {
                SqlRow row;
                for (int c = 0; c < PQnfields(result); ++c)
                    row.push_back(SqlCell{PQgetvalue(result, r, c), PQgetisnull(result, r, c) != 0});
                rows->push_back(std::move(row));
            }
        PQclear(result);
        return ok;
    }

    PGconn* conn_;
    std::string name_;
    std::map<std::string, std::string> statements_;
};

}  // namespace

std::string postgresTargetName(const std::string& target) {
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(target.c_str(), &parseError);
    PQfreemem(parseError);
    if (options == nullptr) return "the PostgreSQL database given";
    std::string name;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr || *o->val == '\0' || std::strcmp(o->keyword, "password") == 0) continue;
        if (!name.empty()) name += ' ';
        name.append(o->keyword).append("=").append(o->val);
    }
    PQconninfoFree(options);
    return "PostgreSQL " + (name.empty() ? std::string("(from the PG* environment)") : name);
}

std::unique_ptr<FleetEngine> openPostgresEngine(const std::string& target, std::string& error) {
    std::string name = postgresTargetName(target);
    // A depot out of reach must not keep the user waiting for the system's own time-out:
    // a time-out of its own, unless the target or PGCONNECT_TIMEOUT gives one (the
    // target's settings come after it, so they win).
    std::vector<const char*> keywords, values;
    if (std::getenv("PGCONNECT_TIMEOUT") == nullptr) {
        keywords.push_back("connect_timeout");
        values.push_back(ConnectTimeoutSeconds);
    }
    keywords.insert(keywords.end(), {"dbname", nullptr});
    values.insert(values.end(), {target.c_str(), nullptr});
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
        error = name + ": " + (conn != nullptr ? trimmedMessage(PQerrorMessage(conn)) : "out of memory");
        PQfinish(conn);
        return nullptr;
    }
    PQclear(PQexec(conn, "SET client_min_messages = warning"));
    return std::make_unique<PostgresEngine>(conn, name);
}
