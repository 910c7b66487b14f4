#include "engine/db/RowMapper.h"

#include <limits>

namespace RowMapperDetail {

const char* ReadValue(const Statement& statement, int column, std::int32_t& out) {
    if (statement.ColumnType(column) != Statement::Type::Integer) return "a 32-bit integer";
    std::int64_t value = statement.Integer(column);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return "a 32-bit integer";
    out = static_cast<std::int32_t>(value);
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::int64_t& out) {
    if (statement.ColumnType(column) != Statement::Type::Integer) return "an integer";
    out = statement.Integer(column);
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, double& out) {
    auto type = statement.ColumnType(column);
    if (type != Statement::Type::Integer && type != Statement::Type::Real) return "a number";
    out = statement.Real(column);
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::string& out) {
    if (statement.ColumnType(column) != Statement::Type::Text) return "a text";
    out.assign(statement.Text(column));
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::optional<std::string>& out) {
    auto type = statement.ColumnType(column);
    if (type == Statement::Type::Null) {
        out.reset();
        return nullptr;
    }
    if (type != Statement::Type::Text) return "a text or NULL";
    out.emplace(statement.Text(column));
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::optional<std::int64_t>& out) {
    auto type = statement.ColumnType(column);
    if (type == Statement::Type::Null) {
        out.reset();
        return nullptr;
    }
    if (type != Statement::Type::Integer) return "an integer or NULL";
    out = statement.Integer(column);
    return nullptr;
}

}  // namespace RowMapperDetail

std::string RowMapper::DescribeValue(const Statement& statement, int column) {
    switch (statement.ColumnType(column)) {
    case Statement::Type::Integer: return fmt::format("the integer {}", statement.Integer(column));
    case Statement::Type::Real: return fmt::format("the real {}", statement.Real(column));
    case Statement::Type::Text: {
        std::string_view text = statement.Text(column);
        if (text.size() > 40) {
            std::size_t cut = 40;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
            return fmt::format("the text \"{}...\"", text.substr(0, cut));
        }
        return fmt::format("the text \"{}\"", text);
    }
    case Statement::Type::Blob: return "a blob";
    case Statement::Type::Null: return "NULL";
    }
    return "an unknown value";
}
