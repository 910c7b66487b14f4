/*
 * Exercises the mapping of SQLite rows to C++ structs against small real database files. The
 * fixture has sqlite3 write a file into a folder of the test's own, and the test then opens it
 * read-only through Database and reads it with RowMapper, either into a vector or row by row
 * through a callback. Failures come back as values, so the tests inspect a Result or Status and
 * search its text. Together the expectations set the contract: columns match fields by name, a
 * value is converted when nothing is lost, and otherwise the read fails with a message saying
 * where and why.
 */
#include "engine/db/RowMapper.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fields cover a 32-bit and a 64-bit integer, a real, a text and a text that may be NULL, so
// one struct takes the mapper through its different conversions. The defaults count too: a field
// whose column is absent from the table has to keep its own.
struct test_row_tmp {
    std::int32_t row_mid = 0;
    std::int64_t big = 0;
    double ratio = 0;
    std::string label;
    std::optional<std::string> note;
    // 77 differs from the 0 a cleared integer would hold, so a mapper that reset fields without a
    // column would be noticed.
    std::int32_t missing = 77;  // no such column in the test tables

    static constexpr std::string_view TableName = "rows";
    // Pairs a column name with a member pointer, which gives the mapper both the name to look up
    // and the type to convert to. The tuple is needed because the member pointers have different
    // types. A new field has to be listed here as well, or the mapper cannot know of it.
    static constexpr auto Columns() {
        return std::make_tuple(DbColumn("row_mid", &test_row_tmp::row_mid), DbColumn("big", &test_row_tmp::big),
                               DbColumn("ratio", &test_row_tmp::ratio), DbColumn("label", &test_row_tmp::label),
                               DbColumn("note", &test_row_tmp::note), DbColumn("missing", &test_row_tmp::missing));
    }
};

// Gives a test a folder of its own, so that plain file names such as "a.db" cannot clash between
// tests.
class RowMapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps apart the runs of several checkouts on one machine.
        folder = fs::temp_directory_path() / ("db_tests_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed skips TearDown, and process ids come round again. A leftover
        // database here would make CREATE TABLE fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the SQL in a new file and returns its path, closing the connection first so that the
    // reader meets a finished file. The checks are EXPECT because the fatal ASSERT macros cannot
    // be used in a function that returns a value; after a failure the path is still returned and
    // the test carries on.
    std::string MakeDatabase(const std::string& name, const std::string& sql) {
        std::string path = (folder / name).string();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // sqlite3_exec runs the whole list of statements separated by semicolons. It leaves the
        // message null on success, and a null char pointer must not be streamed, hence the
        // fallback text.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // The message is allocated by SQLite and must go back through its own free function, which
        // accepts null.
        sqlite3_free(error);
        sqlite3_close(db);
        return path;
    }

    // Folds a failed open and a failed read into one Result, so a test can check the error text
    // without knowing which step gave it. The database closes on return, which is fine for the
    // rows because their std::string members own their text.
    Result<std::vector<test_row_tmp>> Read(const std::string& path) {
        auto database = Database::OpenReadOnly(path);
        if (!database) return database.TakeFailure();
        return RowMapper::SelectAll<test_row_tmp>(database.Value());
    }

    fs::path folder;
};

TEST_F(RowMapperTest, FillsFieldsByNameInAnyOrderAndKeepsDefaults) {
    // Columns in another order than the fields, plus a column that no field names.
    auto path = MakeDatabase("a.db",
                             "CREATE TABLE rows (extra TEXT, note TEXT, label TEXT, ratio REAL, big INTEGER, row_mid INTEGER);"
                             "INSERT INTO rows VALUES ('x', NULL, '', 1.5, 5000000000, 2);"
                             "INSERT INTO rows VALUES ('y', '', 'b', 2, -1, 1);"
                             "INSERT INTO rows VALUES ('z', 'n', 'c', 0, 0, 3);");
    auto rows = Read(path);
    ASSERT_TRUE(rows) << rows.Error();
    ASSERT_EQ(rows->size(), 3u);
    const auto& first = rows->at(0);
    EXPECT_EQ(first.row_mid, 2);
    // 5000000000 needs more than 32 bits: squeezed through a 32-bit integer it would arrive as
    // 705032704.
    EXPECT_EQ(first.big, 5000000000LL);
    EXPECT_DOUBLE_EQ(first.ratio, 1.5);
    EXPECT_EQ(first.label, "");
    EXPECT_FALSE(first.note.has_value()) << "NULL must not read as an empty text";
    EXPECT_EQ(first.missing, 77);
    ASSERT_TRUE(rows->at(1).note.has_value());
    EXPECT_EQ(*rows->at(1).note, "");
    EXPECT_DOUBLE_EQ(rows->at(1).ratio, 2.0);
    // The rows were inserted with row_mid 2, 1, 3. With the 2 found at the front above, this rules
    // out a mapper that sorts by that column.
    EXPECT_EQ(rows->at(2).row_mid, 3) << "rows come in result order";
}

// No rows is a success with an empty vector, not an error. The table also lacks big, ratio and
// note, so absent columns alone do not make a read fail.
TEST_F(RowMapperTest, EmptyTableGivesNoRows) {
    auto rows = Read(MakeDatabase("e.db", "CREATE TABLE rows (row_mid INTEGER, label TEXT);"));
    ASSERT_TRUE(rows) << rows.Error();
    EXPECT_TRUE(rows->empty());
}

// In each case the first row is good and the second holds the one bad value. One bad row therefore
// fails the whole read, and the expected "row 2" shows that rows are counted from 1.
TEST_F(RowMapperTest, WrongValuesNameFileTableColumnAndRow) {
    struct Case {
        const char* insert;
        const char* column;
        const char* found;
    };
    // The numbers sit just past a limit. 4294967296 is 2^32, whose low 32 bits are 0, so a plain
    // cast would quietly give 0. '9223372036854775808' is one more than a 64-bit integer holds.
    // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992. 0.1 + 0.2 is
    // 0.30000000000000004 as a double, so the text 0.3 would read back as another number.
    const Case cases[] = {
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), ('many', 0, 0, 'b', NULL)", "row_mid", "the text \"many\""},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (4294967296, 0, 0, 'b', NULL)", "row_mid", "the integer 4294967296"},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, 0.5, 0, 'b', NULL)", "big", "the real 0.5"},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, 0, 'half', 'b', NULL)", "ratio", "the text \"half\""},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, 0, 0, NULL, NULL)", "label", "NULL"},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, 0, 0, 'b', x'00ff')", "note", "a blob"},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (NULL, 0, 0, 'b', NULL)", "row_mid", "NULL"},
        // Values that would change on the way: a fraction, a number that does not fit, text that is
        // no number, and a real whose text would not read back as the same number.
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (7.5, 0, 0, 'b', NULL)", "row_mid", "the real 7.5"},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), ('7.5', 0, 0, 'b', NULL)", "row_mid", "the text \"7.5\""},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), ('0x10', 0, 0, 'b', NULL)", "row_mid", "the text \"0x10\""},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), ('', 0, 0, 'b', NULL)", "row_mid", "the text \"\""},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), ('3000000000', 0, 0, 'b', NULL)", "row_mid", "the text \"3000000000\""},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, 1e300, 0, 'b', NULL)", "big", "the real 1e+300"},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, '9223372036854775808', 0, 'b', NULL)", "big",
         "the text \"9223372036854775808\""},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, 0, 9007199254740993, 'b', NULL)", "ratio",
         "the integer 9007199254740993"},
        {"INSERT INTO rows VALUES (1, 0, 0, 'a', NULL), (2, 0, 0, 0.1 + 0.2, NULL)", "label", "the real 0.3"},
    };
    // Numbers the files, because a second CREATE TABLE rows in the same file would fail.
    int index = 0;
    for (const auto& c : cases) {
        // Untyped columns keep every value as inserted, so each case holds exactly the value it names.
        auto path = MakeDatabase("w" + std::to_string(index++) + ".db",
                                 std::string("CREATE TABLE rows (row_mid, big, ratio, label, note);") + c.insert);
        auto rows = Read(path);
        ASSERT_FALSE(rows) << c.insert;
        const std::string& error = rows.Error();
        // The parts of the message are searched for one by one, so the wording between them may
        // change, but the path, table, column, row and offending value must stay.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find("table rows"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("column ") + c.column), std::string::npos) << error;
        EXPECT_NE(error.find("row 2"), std::string::npos) << error;
        EXPECT_NE(error.find(c.found), std::string::npos) << error;
    }
}

// Family databases are loosely typed: a value of another storage class is read as SQLite converts
// it whenever nothing is lost on the way.
TEST_F(RowMapperTest, LosslessConversionsAreRead) {
    struct Case {
        const char* values;  // row_mid, big, ratio, label, note
        test_row_tmp expected;
    };
    // These are the accepted neighbours of the refused values. 7.0 has no fraction and becomes 7,
    // ' 12 ' may carry blanks, and '3.0e5' is a whole number, 300000. 2147483647.0 is the largest
    // 32-bit value, and 9007199254740992 is 2^53, which a double holds exactly. Numbers read into
    // text take SQLite's spelling, so 2e20 becomes "2.0e+20".
    const Case cases[] = {
        {"7.0, '-3', '2.5', 185, -7", {7, -3, 2.5, "185", "-7", 77}},
        {"' 12 ', '3.0e5', 3, 1.5, 0.25", {12, 300000, 3.0, "1.5", "0.25", 77}},
        {"'+4', -9223372036854775808, '-1e-3', 2e20, 9223372036854775807",
         {4, std::numeric_limits<std::int64_t>::min(), -0.001, "2.0e+20", "9223372036854775807", 77}},
        {"2147483647.0, 4.0e15, 9007199254740992, 'x', 'y'", {2147483647, 4000000000000000, 9007199254740992.0, "x", "y", 77}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        auto path = MakeDatabase("c" + std::to_string(index++) + ".db",
                                 std::string("CREATE TABLE rows (row_mid, big, ratio, label, note); INSERT INTO rows VALUES (") +
                                     c.values + ");");
        auto rows = Read(path);
        ASSERT_TRUE(rows) << rows.Error();
        ASSERT_EQ(rows->size(), 1u);
        const test_row_tmp& row = rows->front();
        EXPECT_EQ(row.row_mid, c.expected.row_mid);
        EXPECT_EQ(row.big, c.expected.big);
        EXPECT_DOUBLE_EQ(row.ratio, c.expected.ratio);
        EXPECT_EQ(row.label, c.expected.label);
        // Compares the optionals themselves, so a note read as NULL would differ from any text.
        EXPECT_EQ(row.note, c.expected.note);
    }
}

TEST_F(RowMapperTest, BrokenFilesAreErrorsNamingTheCause) {
    std::string missing = (folder / "absent.db").string();
    std::string text = (folder / "text.db").string();
    std::ofstream(text) << "this is a plain text file, long enough to be taken for a header by nobody\n";
    std::string empty = (folder / "empty.db").string();
    // SQLite takes a file of zero bytes for a database without tables, so the open succeeds and
    // the cause expected below is the absent table.
    std::ofstream(empty).flush();
    std::string noTable = MakeDatabase("other.db", "CREATE TABLE others (row_mid INTEGER);");

    // A database of many pages cut in half: the header is intact, the tree is not.
    std::string truncated = MakeDatabase("cut.db",
                                         "CREATE TABLE rows (row_mid INTEGER, label TEXT);"
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                         "INSERT INTO rows SELECT i, printf('%0100d', i) FROM n;");
    // 5000 labels of 100 digits take more than 500,000 bytes, so the cut loses many whole pages
    // and not just unused space at the end.
    fs::resize_file(truncated, fs::file_size(truncated) / 2);

    struct Case {
        std::string path;
        const char* cause;
    };
    const Case cases[] = {
        {missing, "unable to open"},
        {text, "not a database"},
        {empty, "no such table: rows"},
        {noTable, "no such table: rows"},
        {truncated, "malformed"},
    };
    for (const auto& c : cases) {
        auto rows = Read(c.path);
        ASSERT_FALSE(rows) << c.path;
        EXPECT_NE(rows.Error().find(c.path), std::string::npos) << rows.Error();
        EXPECT_NE(rows.Error().find(c.cause), std::string::npos) << rows.Error();
    }
    // Checked after the read, because a default sqlite3_open would have created the file during
    // the attempt.
    EXPECT_FALSE(fs::exists(missing)) << "a read-only open must not create the file";
}

// A file from outside must not make a read run without end: a view (here an endless recursive
// one) is not read at all, and a table stops at the row limit with an error naming it.
TEST_F(RowMapperTest, ViewsAndRunawayTablesAreRefused) {
    struct Case {
        const char* sql;
        const char* cause;
    };
    // The second view is finite and spelled ROWS: a view is refused for what it is, not for its
    // size, and the check must ignore case as SQLite's table names do. The fts5 table is refused
    // as well, since a module and not an ordinary table supplies its rows.
    const Case computed[] = {
        {"CREATE VIEW rows AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
         " SELECT i AS row_mid, 'x' AS label FROM n;",
         "rows is a view"},
        {"CREATE TABLE stored (row_mid INTEGER); CREATE VIEW ROWS AS SELECT * FROM stored;", "rows is a view"},
        {"CREATE VIRTUAL TABLE rows USING fts5(label);", "rows is a virtual table"},
    };
    int index = 0;
    for (const auto& c : computed) {
        auto path = MakeDatabase("computed" + std::to_string(index++) + ".db", c.sql);
        auto database = Database::OpenReadOnly(path);
        ASSERT_TRUE(database);
        // With the limit of 1000, a mapper that did read the endless view would still stop, and
        // the test would fail on the wrong cause instead of hanging.
        auto rows = RowMapper::SelectAll<test_row_tmp>(database.Value(), 1000);
        ASSERT_FALSE(rows) << c.sql;
        EXPECT_NE(rows.Error().find(path + ": table rows: " + c.cause), std::string::npos) << rows.Error();
    }

    auto many = MakeDatabase("many.db", "CREATE TABLE rows (row_mid INTEGER, label TEXT);"
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 11)"
                                        " INSERT INTO rows SELECT i, 'x' FROM n;");
    auto database = Database::OpenReadOnly(many);
    ASSERT_TRUE(database);
    // The table has exactly 11 rows, so the limit is inclusive: 11 rows pass under a limit of 11,
    // and the same table fails below under 10.
    ASSERT_TRUE(RowMapper::SelectAll<test_row_tmp>(database.Value(), 11));
    std::size_t seen = 0;
    Status status = RowMapper::ForEach<test_row_tmp>(
        database.Value(),
        [&seen](test_row_tmp&&) {
            ++seen;
            return Status::Ok();
        },
        10);
    ASSERT_FALSE(status);
    EXPECT_NE(status.Error().find(many + ": table rows: more than 10 rows"), std::string::npos) << status.Error();
    // The ten permitted rows reach the callback before the error does. A caller of ForEach must
    // therefore not take the rows it was given for the whole table until it has seen the Status.
    EXPECT_EQ(seen, 10u);
}

TEST_F(RowMapperTest, ForEachStopsAtTheFirstRefusedRow) {
    auto path = MakeDatabase("f.db", "CREATE TABLE rows (row_mid INTEGER, label TEXT);"
                                     "INSERT INTO rows VALUES (1, 'a'), (2, 'b'), (3, 'c');");
    auto database = Database::OpenReadOnly(path);
    ASSERT_TRUE(database);
    std::vector<int> seen;
    // The return type is written out so that both returns yield a Status.
    Status status = RowMapper::ForEach<test_row_tmp>(database.Value(), [&seen](test_row_tmp&& row) -> Status {
        seen.push_back(row.row_mid);
        if (row.row_mid == 2) return Fail("refused");
        return Status::Ok();
    });
    // The callback's own error comes back word for word, without the path or row that the mapper
    // puts into its own messages. Row 3 is not delivered after the refusal of row 2.
    EXPECT_EQ(status.Error(), "refused");
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
