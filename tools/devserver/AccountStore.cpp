/*
 * Keeps accounts, their profiles and their favourite songs in one SQLite file. Open makes or
 * checks the file and hands back a store that owns the connection; the other methods run prepared
 * statements on it. Methods that may write open a Transaction first, read what is there, write,
 * and commit last, so an early return on the way undoes the request. Errors travel as Result or
 * Status values carrying SQLite's message, and ordinary outcomes such as a missing account or a
 * full list are values, not failures.
 */
#include "devserver/AccountStore.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <utility>

namespace {
// The layout this server writes; a file stamped with another version is not ours to change.
constexpr int SchemaVersion = 1;

// The version set at the end must equal SchemaVersion, or the next Open would refuse the file. It
// is set in the same transaction as the tables, so a half-made file never carries it.
// InsertAccount fills account and profile without naming columns, so the column order here matters
// to it. The cascades work only on connections that have foreign keys switched on.
constexpr const char* CreateSchema = R"sql(
CREATE TABLE account (
    acc_id TEXT PRIMARY KEY NOT NULL,
    email TEXT NOT NULL,
    curr_prof TEXT NOT NULL,
    earned_star INTEGER NOT NULL,
    spent_star INTEGER NOT NULL,
    create_tm TEXT NOT NULL,
    sys_lang INTEGER NOT NULL,
    use_cellular INTEGER NOT NULL);
CREATE TABLE profile (
    acc_id TEXT NOT NULL REFERENCES account (acc_id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    prof_name TEXT NOT NULL,
    birth_year INTEGER NOT NULL,
    gender INTEGER NOT NULL,
    avatar INTEGER NOT NULL,
    create_tm TEXT NOT NULL,
    PRIMARY KEY (acc_id, prof_name));
CREATE TABLE favorite (
    acc_id TEXT NOT NULL REFERENCES account (acc_id) ON DELETE CASCADE,
    songs_mid INTEGER NOT NULL,
    PRIMARY KEY (acc_id, songs_mid));
PRAGMA user_version = 1;
)sql";

struct DemoProfile {
    const char* profName;
    int birthYear;
    int gender;
    int avatar;
};
// Every new account gets these two; the first is its current profile.
constexpr DemoProfile DemoProfiles[] = {{"Sunny", 2020, 1, 1}, {"Bubbles", 2022, 2, 2}};

// "2026-12-24T11:13:40Z": the creation times the records carry.
std::string UtcNowText() {
    using namespace std::chrono;
    // Cutting to whole seconds first keeps fractions out of the text. The time of day is what
    // remains after the midnight before: 40420 s gives 11:13:40.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

// One prepared statement with its parameters bound by position (never spliced into the SQL).
class Statement {
public:
    // Compiles only the first statement in the text; use Exec for several. On an error SQLite
    // leaves the handle null, so there is nothing to finalize.
    static Result<Statement> Prepare(sqlite3* db, const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return Fail(sqlite3_errmsg(db));
        return Statement(db, statement);
    }
    // The source is left with a null handle, which sqlite3_finalize ignores, so the statement is
    // finalized once only.
    Statement(Statement&& other) noexcept
        : db(other.db), statement(std::exchange(other.statement, nullptr)) {}
    Statement& operator=(Statement&&) = delete;
    ~Statement() { sqlite3_finalize(statement); }

    // Parameters count from 1, while the columns read by Integer and Text count from 0.
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not live until Step, and the
    // explicit length means it needs no closing zero. A view whose data pointer is null binds
    // NULL, not an empty text.
    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t number) {
        sqlite3_bind_int64(statement, index, number);
        return *this;
    }
    // True while there is a row to read.
    Result<bool> Step() {
        int code = sqlite3_step(statement);
        if (code == SQLITE_ROW) return true;
        if (code == SQLITE_DONE) return false;
        return Fail(sqlite3_errmsg(db));
    }
    // For statements whose rows don't matter, such as INSERT and DELETE: one step carries them out
    // completely.
    Status Run() {
        auto row = Step();
        if (!row) return row.TakeFailure();
        return {};
    }
    // A NULL column reads as 0.
    std::int64_t Integer(int column) const { return sqlite3_column_int64(statement, column); }
    std::string Text(int column) const {
        // The text is fetched before its length, so that the byte count belongs to the UTF-8 form.
        // SQLite owns the buffer and may drop it at the next step, so a copy is returned; NULL
        // becomes an empty string.
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
    }

private:
    Statement(sqlite3* db_, sqlite3_stmt* statement_) : db(db_), statement(statement_) {}
    // Borrowed, for error messages only; the connection belongs to the store.
    sqlite3* db;
    sqlite3_stmt* statement;
};

// Runs all statements in the text in turn and stops at the first that fails.
Status Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return {};
    // The message is copied before its buffer is freed. SQLite may leave the pointer null, and
    // then the connection's own message is used.
    std::string text = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    return Fail(text);
}

// A write transaction that is rolled back unless committed, so a failed step leaves the file as
// it was before the request.
class Transaction {
public:
    // IMMEDIATE takes the write lock at once, so no other connection can write between a method's
    // check and its change, and waiting for a busy file happens here. SQLite does not nest BEGIN,
    // so code inside a Transaction must not call a method that begins another.
    static Result<Transaction> Begin(sqlite3* db) {
        if (Status begun = Exec(db, "BEGIN IMMEDIATE"); !begun) return begun.TakeFailure();
        return Transaction(db);
    }
    // Clears the source, or its destructor would roll back the transaction that has just been
    // handed on.
    Transaction(Transaction&& other) noexcept : db(std::exchange(other.db, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction() {
        // A destructor has no way to report a failure, so the result is dropped.
        if (db) (void)Exec(db, "ROLLBACK");
    }
    Status Commit() {
        Status committed = Exec(db, "COMMIT");
        if (committed) db = nullptr;  // else the destructor rolls back
        return committed;
    }

private:
    explicit Transaction(sqlite3* db_) : db(db_) {}
    // Null once committed or moved from: nothing is left to roll back.
    sqlite3* db;
};

// For queries that give one number; no row at all counts as 0.
Result<std::int64_t> SingleInteger(sqlite3* db, const char* sql) {
    auto statement = Statement::Prepare(db, sql);
    if (!statement) return statement.TakeFailure();
    auto row = statement->Step();
    if (!row) return row.TakeFailure();
    return *row ? statement->Integer(0) : 0;
}

// Writes several rows and leaves the transaction to the caller: without one, a failure halfway
// would leave an account without all its profiles.
Status InsertAccount(sqlite3* db, std::string_view accId, std::string_view email) {
    // An account deleted from a shell without foreign keys on leaves its rows behind; a new
    // account of that id starts without them.
    for (const char* orphans : {"DELETE FROM profile WHERE acc_id = ?1", "DELETE FROM favorite WHERE acc_id = ?1"}) {
        auto remove = Statement::Prepare(db, orphans);
        if (!remove) return remove.TakeFailure();
        if (Status removed = remove->Bind(1, accId).Run(); !removed) return removed;
    }
    const std::string now = UtcNowText();
    // The account row goes in before its profiles because their foreign key is checked on each
    // insert. Both star counts and use_cellular start at 0.
    auto account = Statement::Prepare(db, "INSERT INTO account VALUES (?1, ?2, ?3, 0, 0, ?4, ?5, 0)");
    if (!account) return account.TakeFailure();
    account->Bind(1, accId).Bind(2, email).Bind(3, std::string_view(DemoProfiles[0].profName)).Bind(4, now);
    if (Status added = account->Bind(5, std::int64_t{AccountStore::EnglishLanguage}).Run(); !added) return added;
    std::int64_t position = 0;
    for (const DemoProfile& demo : DemoProfiles) {
        // The position keeps the order of DemoProfiles: "Sunny" gets 0 and "Bubbles" gets 1, and
        // Profiles sorts by it.
        auto profile = Statement::Prepare(db, "INSERT INTO profile VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        if (!profile) return profile.TakeFailure();
        profile->Bind(1, accId).Bind(2, position++).Bind(3, std::string_view(demo.profName));
        profile->Bind(4, std::int64_t{demo.birthYear}).Bind(5, std::int64_t{demo.gender}).Bind(6, std::int64_t{demo.avatar});
        if (Status added = profile->Bind(7, now).Run(); !added) return added;
    }
    return {};
}

// A new, empty file gets the tables and the demo account; anything else must already be ours.
Status PrepareFile(sqlite3* db, const std::string& path) {
    // Reads only, so a file that is not ours is never written to.
    auto version = SingleInteger(db, "PRAGMA user_version");
    if (!version) return Fail(path + ": " + version.Error());
    auto objects = SingleInteger(db, "SELECT count(*) FROM sqlite_master");
    if (!objects) return Fail(path + ": " + objects.Error());
    // Version 1 is accepted as it stands, and version 0 with no objects is a new file. Version 0
    // with 3 tables, or version 2, is refused below.
    if (*version == SchemaVersion) return {};
    if (*version != 0 || *objects != 0)
        return Fail(path + ": not an accounts file of this server (schema version " + std::to_string(*version) + ", " +
                    std::to_string(*objects) + " tables or indexes); give another --accounts file");

    auto transaction = Transaction::Begin(db);
    if (!transaction) return Fail(path + ": " + transaction.Error());
    // Each step runs only if the one before succeeded. After a failure the transaction is rolled
    // back on return, so the file is still empty and a later Open can try again.
    Status created = Exec(db, CreateSchema);
    if (created) created = InsertAccount(db, AccountStore::DemoAccountId, "demo@devserver.invalid");
    if (created) created = transaction->Commit();
    if (!created) return Fail(path + ": cannot create the accounts: " + created.Error());
    return {};
}

// The query selects a constant, so whether Step finds a row is itself the answer.
Result<bool> HasFavorite(sqlite3* db, std::string_view accId, int songsMid) {
    auto statement = Statement::Prepare(db, "SELECT 1 FROM favorite WHERE acc_id = ?1 AND songs_mid = ?2");
    if (!statement) return statement.TakeFailure();
    return statement->Bind(1, accId).Bind(2, std::int64_t{songsMid}).Step();
}
}  // namespace

// The v2 form puts off the real close until outstanding statements are finalized, where the plain
// one would refuse.
void AccountStore::Closer::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

AccountStore::AccountStore(std::unique_ptr<sqlite3, Closer> db_, std::filesystem::path path_, int maxFavorites_)
    : db(std::move(db_)), path(std::move(path_)), maxFavorites(maxFavorites_) {}
AccountStore::AccountStore(AccountStore&&) noexcept = default;
AccountStore& AccountStore::operator=(AccountStore&&) noexcept = default;
AccountStore::~AccountStore() = default;

Result<AccountStore> AccountStore::Open(const std::filesystem::path& file, int maxFavorites) {
    std::error_code error;
    // A folder that already exists is no error, and for a bare file name the error code stays
    // clear.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    if (error) return Fail(file.string() + ": cannot make its folder: " + error.message());
    // A missing file is fine, since SQLite creates it; a folder of that name is turned away before
    // SQLite sees it.
    if (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error))
        return Fail(file.string() + ": not a file");

    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the code is checked, because SQLite usually hands out a connection even when
    // opening fails and it must be closed. Only if it could not allocate one is the pointer null,
    // and then the message comes from the code alone.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (code != SQLITE_OK) return Fail(file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code)));
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 2000);  // someone may be looking at the file with the sqlite3 shell
    // Foreign keys are a setting of the connection, not of the file, so each Open sets it. It has
    // no effect inside a transaction, so it comes before PrepareFile.
    if (Status keys = Exec(raw, "PRAGMA foreign_keys = ON"); !keys) return Fail(file.string() + ": " + keys.Error());
    if (Status prepared = PrepareFile(raw, file.string()); !prepared) return prepared.TakeFailure();
    return AccountStore(std::move(db), file, maxFavorites);
}

// Has three outcomes: a failure if the query went wrong, an empty optional if there is no such
// account, or the row. It begins no transaction, so FindOrCreateAccount can call it inside its
// own.
Result<std::optional<AccountRow>> AccountStore::FindAccount(std::string_view accId) {
    auto statement = Statement::Prepare(db.get(),
                                        "SELECT acc_id, email, curr_prof, earned_star, spent_star, create_tm, sys_lang, "
                                        "use_cellular FROM account WHERE acc_id = ?1");
    if (!statement) return statement.TakeFailure();
    auto row = statement->Bind(1, accId).Step();
    if (!row) return row.TakeFailure();
    if (!*row) return std::optional<AccountRow>();
    // The column numbers follow the order of the SELECT list above; change the two together.
    AccountRow account;
    account.accId = statement->Text(0);
    account.email = statement->Text(1);
    account.currProf = statement->Text(2);
    account.earnedStar = statement->Integer(3);
    account.spentStar = statement->Integer(4);
    account.createTm = statement->Text(5);
    account.sysLang = static_cast<int>(statement->Integer(6));
    account.useCellular = static_cast<int>(statement->Integer(7));
    return std::optional<AccountRow>(std::move(account));
}

Result<AccountRow> AccountStore::FindOrCreateAccount(std::string_view accId) {
    // Begun before the lookup, so two connections asking for the same new id cannot both find it
    // missing and insert it.
    auto transaction = Transaction::Begin(db.get());
    if (!transaction) return transaction.TakeFailure();
    auto found = FindAccount(accId);
    if (!found) return found.TakeFailure();
    if (!found->has_value()) {
        if (Status added = InsertAccount(db.get(), accId, ""); !added) return added.TakeFailure();
        // Read back, not built by hand, so the caller gets what the table holds, creation time
        // included.
        found = FindAccount(accId);
        if (!found) return found.TakeFailure();
    }
    if (Status committed = transaction->Commit(); !committed) return committed.TakeFailure();
    if (!found->has_value()) return Fail("the new account is not there");
    return std::move(**found);
}

// An unknown account gives an empty list, not a failure.
Result<std::vector<ProfileRow>> AccountStore::Profiles(std::string_view accId) {
    auto statement = Statement::Prepare(
        db.get(), "SELECT prof_name, birth_year, gender, avatar, create_tm FROM profile WHERE acc_id = ?1 ORDER BY position");
    if (!statement) return statement.TakeFailure();
    statement->Bind(1, accId);
    std::vector<ProfileRow> profiles;
    for (;;) {
        auto row = statement->Step();
        if (!row) return row.TakeFailure();
        if (!*row) return profiles;
        profiles.push_back({statement->Text(0), static_cast<int>(statement->Integer(1)),
                            static_cast<int>(statement->Integer(2)), static_cast<int>(statement->Integer(3)),
                            statement->Text(4)});
    }
}

// Sorting by rowid gives the order in which songs were added; one removed and added again moves to
// the end.
Result<std::vector<int>> AccountStore::Favorites(std::string_view accId) {
    auto statement = Statement::Prepare(db.get(), "SELECT songs_mid FROM favorite WHERE acc_id = ?1 ORDER BY rowid");
    if (!statement) return statement.TakeFailure();
    statement->Bind(1, accId);
    std::vector<int> favorites;
    for (;;) {
        auto row = statement->Step();
        if (!row) return row.TakeFailure();
        if (!*row) return favorites;
        favorites.push_back(static_cast<int>(statement->Integer(0)));
    }
}

Result<FavoriteChange> AccountStore::AddFavorite(std::string_view accId, int songsMid) {
    // Declared before the statements, so it is destroyed after them: on an early return they are
    // finalized first and then the rollback runs.
    auto transaction = Transaction::Begin(db.get());
    if (!transaction) return transaction.TakeFailure();
    auto present = HasFavorite(db.get(), accId, songsMid);
    if (!present) return present.TakeFailure();
    // Tested before the limit, so adding a song again to a full list still answers AlreadyThere.
    if (*present) return FavoriteChange::AlreadyThere;
    auto count = Statement::Prepare(db.get(), "SELECT count(*) FROM favorite WHERE acc_id = ?1");
    if (!count) return count.TakeFailure();
    auto counted = count->Bind(1, accId).Step();
    if (!counted) return counted.TakeFailure();
    // With a limit of 3, two stored songs leave room for one more and three give LimitReached.
    // count(*) yields a row even for an account without favourites.
    if (count->Integer(0) >= maxFavorites) return FavoriteChange::LimitReached;
    auto insert = Statement::Prepare(db.get(), "INSERT INTO favorite (acc_id, songs_mid) VALUES (?1, ?2)");
    if (!insert) return insert.TakeFailure();
    // For an account that does not exist the foreign key rejects this insert, so the call fails.
    if (Status added = insert->Bind(1, accId).Bind(2, std::int64_t{songsMid}).Run(); !added) return added.TakeFailure();
    if (Status committed = transaction->Commit(); !committed) return committed.TakeFailure();
    return FavoriteChange::Done;
}

Result<FavoriteChange> AccountStore::RemoveFavorite(std::string_view accId, int songsMid) {
    auto transaction = Transaction::Begin(db.get());
    if (!transaction) return transaction.TakeFailure();
    auto present = HasFavorite(db.get(), accId, songsMid);
    if (!present) return present.TakeFailure();
    // A DELETE that matches nothing also succeeds, so only this check can tell NotThere from Done.
    if (!*present) return FavoriteChange::NotThere;
    auto remove = Statement::Prepare(db.get(), "DELETE FROM favorite WHERE acc_id = ?1 AND songs_mid = ?2");
    if (!remove) return remove.TakeFailure();
    if (Status removed = remove->Bind(1, accId).Bind(2, std::int64_t{songsMid}).Run(); !removed)
        return removed.TakeFailure();
    if (Status committed = transaction->Commit(); !committed) return committed.TakeFailure();
    return FavoriteChange::Done;
}
