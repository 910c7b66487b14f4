#pragma once
// The one load every master table runs: "SELECT * FROM <table>", one record per row, added under
// its key. A row that cannot be read leaves the dictionary empty; a repeated key ends the load with
// the rows before it already in.

#include "engine/db/RowMapper.h"
#include "masterdata/MasterDictionary.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace MasterTableLoader {

// ";"-separated list column: every piece in order, empty pieces included; "" gives no pieces.
std::vector<std::string> SplitList(std::string_view text);

template <class Row, class Key, class Record, class ToRecord, class KeyOf>
Status Load(const Database& connection, MasterDictionary<Key, Record>& dictionary, ToRecord toRecord, KeyOf keyOf) {
    auto rows = RowMapper::SelectAll<Row>(connection);
    if (!rows) return rows.TakeFailure();
    dictionary.Reserve(rows->size());
    std::size_t rowNumber = 0;
    for (Row& row : rows.Value()) {
        ++rowNumber;
        Record record = toRecord(std::move(row));
        Key key = keyOf(record);
        if (!dictionary.TryAdd(key, std::move(record)))
            return Fail(fmt::format("{}: table {}, column {}, row {}: the key {} is already present", connection.Path(),
                                    Row::TableName, Row::KeyColumn, rowNumber, key));
    }
    return Status::Ok();
}

}  // namespace MasterTableLoader
