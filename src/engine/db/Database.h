#pragma once
// A read-only SQLite connection and the statement cursor the row mapper reads through. The SQLite
// headers stay inside this library: callers see only these two small classes.

#include "engine/core/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement; move-only, finalized when it goes out of scope.
class Statement {
public:
    enum class Type { Integer, Real, Text, Blob, Null };
    enum class StepResult { Row, Done };

    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    Result<StepResult> Step();
    int ColumnCount() const;
    std::string_view ColumnName(int column) const;
    Type ColumnType(int column) const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    // Valid until the next Step.
    std::string_view Text(int column) const;

    // The value as SQLite's numeric affinity reads it: an integer or a real stay as they are, a text
    // that is a well-formed number (spaces around it allowed) becomes that integer or real; any other
    // value keeps its type.
    struct Number {
        Type type = Type::Null;
        std::int64_t integer = 0;
        double real = 0;
    };
    Number Numeric(int column) const;
    // The text SQLite renders a real as, computed on a copy so the column keeps its type.
    std::string RealAsText(int column) const;

private:
    friend class Database;
    explicit Statement(sqlite3_stmt* statement);
    sqlite3_stmt* statement = nullptr;
};

// A connection opened read-only; it never creates or changes the file, and reads no views.
class Database {
public:
    static Result<Database> OpenReadOnly(const std::string& path);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Prepares a constant SQL text; the text never comes from outside input.
    Result<Statement> Prepare(std::string_view sql) const;
    const std::string& Path() const { return path; }
    // Ok when the file holds no object of that name (a query then says "no such table") or a table
    // stored in the file; a failure saying what it is for a view or a virtual table.
    Status RequireStoredTable(std::string_view name) const;
    // SQLite's description of the last failure on this connection.
    std::string LastError() const;
    void Close();

private:
    Database(sqlite3* connection, std::string path);
    sqlite3* connection = nullptr;
    std::string path;
};

const char* ToString(Statement::Type type);
