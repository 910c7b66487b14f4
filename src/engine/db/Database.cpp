/*
 * Wraps a read-only SQLite connection and its prepared statements in move-only owners.
 * OpenReadOnly configures the connection, Prepare compiles a query on it, and the caller then
 * alternates Step with the column readers. SQLite error codes become failures that carry a copied
 * message. Conversions that would change a column's type in place are done on a duplicate of the
 * value.
 */
#include "engine/db/Database.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <utility>

namespace {
Statement::Type TypeOf(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER: return Statement::Type::Integer;
    case SQLITE_FLOAT: return Statement::Type::Real;
    case SQLITE_TEXT: return Statement::Type::Text;
    case SQLITE_BLOB: return Statement::Type::Blob;
    default: return Statement::Type::Null;
    }
}

// A protected copy of a result value, which SQLite may convert without touching the row.
struct ValueCopy {
    explicit ValueCopy(sqlite3_value* value) : copy(sqlite3_value_dup(value)) {}
    ~ValueCopy() { sqlite3_value_free(copy); }
    ValueCopy(const ValueCopy&) = delete;
    ValueCopy& operator=(const ValueCopy&) = delete;
    sqlite3_value* copy;
};
}  // namespace

Statement::Statement(sqlite3_stmt* statement_) : statement(statement_) {}

// The source is left with null, on which sqlite3_finalize does nothing, so its destructor has no
// effect.
Statement::Statement(Statement&& other) noexcept : statement(std::exchange(other.statement, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement);
        statement = std::exchange(other.statement, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(statement); }

Result<Statement::StepResult> Statement::Step() {
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) return StepResult::Row;
    if (code == SQLITE_DONE) return StepResult::Done;
    return Fail(sqlite3_errmsg(sqlite3_db_handle(statement)));
}

int Statement::ColumnCount() const { return sqlite3_column_count(statement); }

std::string_view Statement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(statement, column);
    return name ? std::string_view(name) : std::string_view();
}

Statement::Type Statement::ColumnType(int column) const { return TypeOf(sqlite3_column_type(statement, column)); }

std::int64_t Statement::Integer(int column) const { return sqlite3_column_int64(statement, column); }

double Statement::Real(int column) const { return sqlite3_column_double(statement, column); }

std::string_view Statement::Text(int column) const {
    // The text must be fetched before the byte count, since this call may convert a number to text
    // in place and so change its size. Read ColumnType before calling Text for the same reason.
    // NULL gives an empty view, just like an empty text.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}


// Only the field that matches the returned type is filled. The text "12" gives Integer with 12,
// "1.5" gives Real with 1.5, and "abc" stays Text with both numbers 0.
Statement::Number Statement::Numeric(int column) const {
    Number number;
    number.type = ColumnType(column);
    if (number.type == Type::Text) {
        ValueCopy value(sqlite3_column_value(statement, column));
        if (!value.copy) return number;  // out of memory: left a text, which the caller refuses
        number.type = TypeOf(sqlite3_value_numeric_type(value.copy));
        if (number.type == Type::Integer) number.integer = sqlite3_value_int64(value.copy);
        if (number.type == Type::Real) number.real = sqlite3_value_double(value.copy);
        return number;
    }
    if (number.type == Type::Integer) number.integer = Integer(column);
    if (number.type == Type::Real) number.real = Real(column);
    return number;
}

// Returns an empty string when memory runs out. The row mapper's read-back check cannot parse
// that, so it refuses the value.
std::string Statement::RealAsText(int column) const {
    ValueCopy value(sqlite3_column_value(statement, column));
    const unsigned char* text = value.copy ? sqlite3_value_text(value.copy) : nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

Database::Database(sqlite3* connection_, std::string path_) : connection(connection_), path(std::move(path_)) {}

// The source keeps a null connection: closing it again does nothing, and Prepare on it fails with
// a message.
Database::Database(Database&& other) noexcept
    : connection(std::exchange(other.connection, nullptr)), path(std::move(other.path)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        connection = std::exchange(other.connection, nullptr);
        path = std::move(other.path);
    }
    return *this;
}

Database::~Database() { Close(); }

void Database::Close() {
    // The v2 call lets statements outlive this object: SQLite keeps the connection's resources
    // until the last statement is finalized.
    if (connection) sqlite3_close_v2(connection);
    connection = nullptr;
}

Result<Database> Database::OpenReadOnly(const std::string& path) {
    sqlite3* connection = nullptr;
    // With NOMUTEX SQLite does not lock the connection, so it and its statements must not be used
    // by two threads at the same time.
    int code = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed. The text is copied first because closing frees it; the handle is null only when
        // it could not be allocated.
        std::string reason = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
        sqlite3_close_v2(connection);
        return Fail(fmt::format("{}: cannot open the database: {}", path, reason));
    }
    sqlite3_extended_result_codes(connection, 1);
    // Only stored tables are read: a view in a file from outside could compute rows without end
    // (a recursive one never stops), and nothing here reads through views.
    if (sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr) != SQLITE_OK) {
        std::string reason = sqlite3_errmsg(connection);
        sqlite3_close_v2(connection);
        return Fail(fmt::format("{}: cannot turn views off: {}", path, reason));
    }
    // Every table is read once, front to back: pages are never read twice, so a large page cache
    // (2 MB by default) would only hold pages already done with.
    sqlite3_exec(connection, "PRAGMA cache_size = -128", nullptr, nullptr, nullptr);
    return Database(connection, path);
}

Result<Statement> Database::Prepare(std::string_view sql) const {
    if (!connection) return Fail(fmt::format("{}: the connection is closed", path));
    sqlite3_stmt* statement = nullptr;
    // The length is passed along, so the view needs no terminating zero. Only the first statement
    // in the text is compiled.
    int code = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Fail(LastError());
    }
    return Statement(statement);
}

Status Database::RequireStoredTable(std::string_view name) const {
    // NOCASE matches the way SQLite itself compares table names, so "Items" also finds a table
    // created as "items".
    auto prepared = Prepare("SELECT type, rootpage FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
    if (!prepared) return prepared.TakeFailure();
    sqlite3_stmt* query = prepared->statement;
    // The name is bound as a value, so quotes in it cannot alter the query. SQLITE_TRANSIENT makes
    // SQLite take its own copy.
    sqlite3_bind_text(query, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    auto step = prepared->Step();
    if (!step) return step.TakeFailure();
    if (step.Value() == Statement::StepResult::Done) return Status::Ok();
    std::string_view type = prepared->Text(0);
    // Views and virtual tables have no pages of their own (root page 0): their rows are computed.
    if (type == "view") return Fail(fmt::format("{} is a view, not a stored table", name));
    if (type != "table" || prepared->Integer(1) == 0) return Fail(fmt::format("{} is a virtual table, not a stored table", name));
    return Status::Ok();
}

std::string Database::LastError() const {
    // Returned as a string of its own, since SQLite may overwrite its message on the next call on
    // this connection.
    return connection ? sqlite3_errmsg(connection) : "the connection is closed";
}

// The article is part of each phrase so that it fits straight into an error sentence.
const char* ToString(Statement::Type type) {
    switch (type) {
    case Statement::Type::Integer: return "an integer";
    case Statement::Type::Real: return "a real";
    case Statement::Type::Text: return "a text";
    case Statement::Type::Blob: return "a blob";
    case Statement::Type::Null: return "NULL";
    }
    return "an unknown value";
}
