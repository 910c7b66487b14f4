#pragma once
// The one load every master table runs: "SELECT * FROM <table>", one record per row, added under
// its key. A row that cannot be read leaves the dictionary empty; a repeated key ends the load with
// the rows before it already in (a file with both stops at whichever comes first).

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
    // Rows go into the dictionary as they are read, so no second copy of the table is ever held.
    std::size_t rowNumber = 0;
    bool duplicate = false;
    Status status = RowMapper::ForEach<Row>(connection, [&](Row&& row) -> Status {
        ++rowNumber;
        Record record = toRecord(std::move(row));
        Key key = keyOf(record);
        if (dictionary.TryAdd(key, std::move(record))) return Status::Ok();
        duplicate = true;
        return Fail(fmt::format("{}: table {}, column {}, row {}: the key {} is already present", connection.Path(),
                                Row::TableName, Row::KeyColumn, rowNumber, key));
    });
    if (!status && !duplicate) dictionary.Clear();
    return status;
}

}  // namespace MasterTableLoader
