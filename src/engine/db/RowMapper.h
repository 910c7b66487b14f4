#pragma once
// A thin typed row mapper: "SELECT * FROM <table>" into one object per result row, filled by column
// name. A row class declares its table and its fields:
//
//     struct master_info_example_tmp {
//         std::int32_t example_mid = 0;
//         std::optional<std::string> title;      // NULL stays distinct from ""
//         static constexpr std::string_view TableName = "example";
//         static constexpr auto Columns() {
//             return std::make_tuple(DbColumn("example_mid", &master_info_example_tmp::example_mid),
//                                    DbColumn("title", &master_info_example_tmp::title));
//         }
//     };
//
// Columns may come in any order; a result column without a field is ignored; a field without a
// column keeps its default. Field types: std::int32_t, std::int64_t, double, std::string (NULL is an
// error), std::optional<std::string>, std::optional<std::int64_t> (NULL reads as no value), and
// std::string_view, std::optional<std::string_view>: views of the statement's current row, valid
// only inside ForEach's onRow (for a table read once, no text is copied twice); SelectAll refuses
// row classes with views.
// The table name is a compile-time constant of the row class, so no SQL is ever built from input.

#include "engine/core/Result.h"
#include "engine/db/Database.h"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

template <class Row, class T>
struct DbColumn {
    constexpr DbColumn(std::string_view name_, T Row::*member_) : name(name_), member(member_) {}
    std::string_view name;
    T Row::*member;
};

namespace RowMapperDetail {
// Each returns null on success, else what the field expected ("an integer", ...).
const char* ReadValue(const Statement& statement, int column, std::int32_t& out);
const char* ReadValue(const Statement& statement, int column, std::int64_t& out);
const char* ReadValue(const Statement& statement, int column, double& out);
const char* ReadValue(const Statement& statement, int column, std::string& out);
const char* ReadValue(const Statement& statement, int column, std::optional<std::string>& out);
const char* ReadValue(const Statement& statement, int column, std::optional<std::int64_t>& out);
const char* ReadValue(const Statement& statement, int column, std::string_view& out);
const char* ReadValue(const Statement& statement, int column, std::optional<std::string_view>& out);

template <class T>
inline constexpr bool isView = std::is_same_v<T, std::string_view> || std::is_same_v<T, std::optional<std::string_view>>;

template <class Row>
constexpr bool HasViews() {
    return std::apply([](auto... column) { return (isView<std::remove_cvref_t<decltype(Row{}.*column.member)>> || ...); },
                      Row::Columns());
}

consteval bool IsPlainIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return !(name[0] >= '0' && name[0] <= '9');
}
}  // namespace RowMapperDetail

class RowMapper {
public:
    // Far above any catalogue (the largest measured holds 100,000 songs).
    static constexpr std::size_t DefaultRowLimit = 1'000'000;

    // Runs the row class's query and calls onRow(Row&&) for every result row in result order;
    // onRow returns a Status, and a failure ends the enumeration with that failure. A table of more
    // than rowLimit rows ends it with an error after rowLimit rows, so no file makes a read endless.
    template <class Row, class OnRow>
    static Status ForEach(const Database& database, OnRow&& onRow, std::size_t rowLimit = DefaultRowLimit) {
        static_assert(RowMapperDetail::IsPlainIdentifier(Row::TableName), "a table name is a plain identifier");
        constexpr auto columns = Row::Columns();
        constexpr std::size_t count = std::tuple_size_v<decltype(columns)>;

        if (Status stored = database.RequireStoredTable(Row::TableName); !stored)
            return Fail(fmt::format("{}: table {}: {}", database.Path(), Row::TableName, stored.Error()));
        auto prepared = database.Prepare(SelectText<Row>());
        if (!prepared) return Fail(fmt::format("{}: table {}: {}", database.Path(), Row::TableName, prepared.Error()));
        Statement& statement = prepared.Value();

        // Where each field's value sits in the result (-1: no such column, the default stays).
        std::array<int, count> position{};
        position.fill(-1);
        FindPositions(statement, columns, position, std::make_index_sequence<count>{});

        for (std::size_t rowNumber = 1;; ++rowNumber) {
            auto step = statement.Step();
            if (!step) return Fail(fmt::format("{}: table {}: {}", database.Path(), Row::TableName, step.Error()));
            if (step.Value() == Statement::StepResult::Done) return Status::Ok();
            if (rowNumber > rowLimit)
                return Fail(fmt::format("{}: table {}: more than {} rows", database.Path(), Row::TableName, rowLimit));
            Row row{};
            Status filled = Fill(database, statement, columns, position, row, rowNumber, std::make_index_sequence<count>{});
            if (!filled) return filled;
            Status taken = onRow(std::move(row));
            if (!taken) return taken;
        }
    }

    // All rows of the row class's table, in result order; nothing on the first failure.
    template <class Row>
    static Result<std::vector<Row>> SelectAll(const Database& database, std::size_t rowLimit = DefaultRowLimit) {
        static_assert(!RowMapperDetail::HasViews<Row>(), "views of a row are gone after the next row: use ForEach");
        std::vector<Row> rows;
        Status status = ForEach<Row>(database, [&rows](Row&& row) {
            rows.push_back(std::move(row));
            return Status::Ok();
        }, rowLimit);
        if (!status) return status.TakeFailure();
        return rows;
    }

    template <class Row>
    static std::string SelectText() {
        return fmt::format("SELECT * FROM \"{}\"", Row::TableName);
    }

private:
    template <class Columns, std::size_t count, std::size_t... index>
    static void FindPositions(const Statement& statement, const Columns& columns, std::array<int, count>& position,
                              std::index_sequence<index...>) {
        for (int column = 0; column < statement.ColumnCount(); ++column) {
            std::string_view name = statement.ColumnName(column);
            // The first result column of a name wins, as a later duplicate would be ambiguous anyway.
            ((position[index] < 0 && std::get<index>(columns).name == name ? (void)(position[index] = column) : (void)0),
             ...);
        }
    }

    template <class Row, class Columns, std::size_t count, std::size_t... index>
    static Status Fill(const Database& database, const Statement& statement, const Columns& columns,
                       const std::array<int, count>& position, Row& row, std::size_t rowNumber,
                       std::index_sequence<index...>) {
        Status status;
        // Stops at the first field that fails; the && keeps the order of the declared fields.
        (void)((FillOne(database, statement, std::get<index>(columns), position[index], row, rowNumber, status)) && ...);
        return status;
    }

    template <class Row, class T>
    static bool FillOne(const Database& database, const Statement& statement, const DbColumn<Row, T>& column,
                        int at, Row& row, std::size_t rowNumber, Status& status) {
        if (at < 0) return true;
        const char* expected = RowMapperDetail::ReadValue(statement, at, row.*column.member);
        if (!expected) return true;
        status = Fail(fmt::format("{}: table {}, column {}, row {}: expected {}, found {}", database.Path(),
                                  Row::TableName, column.name, rowNumber, expected, DescribeValue(statement, at)));
        return false;
    }

    static std::string DescribeValue(const Statement& statement, int column);
};
