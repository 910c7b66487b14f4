#include "engine/db/Database.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <utility>

Statement::Statement(sqlite3_stmt* statement_) : statement(statement_) {}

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

Statement::Type Statement::ColumnType(int column) const {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

std::int64_t Statement::Integer(int column) const { return sqlite3_column_int64(statement, column); }

double Statement::Real(int column) const { return sqlite3_column_double(statement, column); }

std::string_view Statement::Text(int column) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

Database::Database(sqlite3* connection_, std::string path_) : connection(connection_), path(std::move(path_)) {}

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
    if (connection) sqlite3_close_v2(connection);
    connection = nullptr;
}

Result<Database> Database::OpenReadOnly(const std::string& path) {
    sqlite3* connection = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        std::string reason = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
        sqlite3_close_v2(connection);
        return Fail(fmt::format("{}: cannot open the database: {}", path, reason));
    }
    sqlite3_extended_result_codes(connection, 1);
    return Database(connection, path);
}

Result<Statement> Database::Prepare(std::string_view sql) const {
    if (!connection) return Fail(fmt::format("{}: the connection is closed", path));
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Fail(LastError());
    }
    return Statement(statement);
}

std::string Database::LastError() const {
    return connection ? sqlite3_errmsg(connection) : "the connection is closed";
}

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
