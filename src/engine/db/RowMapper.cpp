#include "engine/db/RowMapper.h"

#include <charconv>
#include <limits>

namespace RowMapperDetail {

namespace {

// 2^63 as a double: every double below it and at least -2^63 fits a 64-bit integer.
constexpr double twoTo63 = 9223372036854775808.0;

// The stored value as a 64-bit integer when SQLite can convert it without loss: an integer, a real
// without a fraction, or a text that is either of those.
std::optional<std::int64_t> LosslessInteger(const Statement& statement, int column) {
    Statement::Number number = statement.Numeric(column);
    if (number.type == Statement::Type::Integer) return number.integer;
    if (number.type != Statement::Type::Real) return std::nullopt;
    double real = number.real;
    if (!(real >= -twoTo63 && real < twoTo63)) return std::nullopt;  // also refuses NaN
    auto integer = static_cast<std::int64_t>(real);
    if (static_cast<double>(integer) != real) return std::nullopt;
    return integer;
}

bool RealReadsBack(const Statement& statement, int column) {
    std::string text = statement.RealAsText(column);
    double parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    return error == std::errc() && end == text.data() + text.size() && parsed == statement.Real(column);
}

// The stored value as a text when it reads back as the same value: a text, an integer in decimal,
// or a real whose rendering by SQLite parses to the same number. The view lives until the next
// Step: SQLite converts a number to its text in place, and the check runs on a copy first, so a
// refused value keeps its type for the error.
const char* ReadText(const Statement& statement, int column, Statement::Type type, std::string_view& out) {
    switch (type) {
    case Statement::Type::Text:
    case Statement::Type::Integer: out = statement.Text(column); return nullptr;
    case Statement::Type::Real:
        if (!RealReadsBack(statement, column)) return "a text";
        out = statement.Text(column);
        return nullptr;
    default: return "a text";
    }
}

}  // namespace

const char* ReadValue(const Statement& statement, int column, std::int32_t& out) {
    auto value = LosslessInteger(statement, column);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        return "a 32-bit integer";
    out = static_cast<std::int32_t>(*value);
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::int64_t& out) {
    auto value = LosslessInteger(statement, column);
    if (!value) return "an integer";
    out = *value;
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, double& out) {
    Statement::Number number = statement.Numeric(column);
    if (number.type == Statement::Type::Real) {
        out = number.real;
        return nullptr;
    }
    if (number.type != Statement::Type::Integer) return "a number";
    // Integers beyond 2^53 may have no exact double.
    auto real = static_cast<double>(number.integer);
    if (real >= twoTo63 || static_cast<std::int64_t>(real) != number.integer) return "a number";
    out = real;
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::string_view& out) {
    return ReadText(statement, column, statement.ColumnType(column), out);
}

const char* ReadValue(const Statement& statement, int column, std::optional<std::string_view>& out) {
    Statement::Type type = statement.ColumnType(column);
    if (type == Statement::Type::Null) {
        out.reset();
        return nullptr;
    }
    std::string_view text;
    if (ReadText(statement, column, type, text)) return "a text or NULL";
    out = text;
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::string& out) {
    std::string_view text;
    if (const char* expected = ReadValue(statement, column, text)) return expected;
    out.assign(text);
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::optional<std::string>& out) {
    std::optional<std::string_view> text;
    if (ReadValue(statement, column, text)) return "a text or NULL";
    if (text) out.emplace(*text);
    else out.reset();
    return nullptr;
}

const char* ReadValue(const Statement& statement, int column, std::optional<std::int64_t>& out) {
    if (statement.ColumnType(column) == Statement::Type::Null) {
        out.reset();
        return nullptr;
    }
    auto value = LosslessInteger(statement, column);
    if (!value) return "an integer or NULL";
    out = *value;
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
