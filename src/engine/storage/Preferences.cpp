#include "engine/storage/Preferences.h"

#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

namespace {
// How a value was written; a read of another kind finds nothing.
enum class Kind : int { String = 0, Int = 1, Float = 2 };

constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)";
constexpr const char* upsertSql =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* selectSql = "SELECT kind, value FROM prefs WHERE key = ?1";
constexpr const char* deleteSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* deleteAllSql = "DELETE FROM prefs";
constexpr int busyTimeoutMilliseconds = 2000;

// Why an open failed: a damaged (or foreign) file is set aside, anything else is reported as is.
struct OpenFailure {
    bool damaged = false;
    std::string message;
};

// A small file's worth of the writes an open needs: a page, its write-ahead log, the lock memory.
constexpr std::size_t probeBytes = 64 << 10;

bool IsDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR;
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement() = default;
    explicit Statement(sqlite3_stmt* owned) : handle(owned) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(handle); }
};

// Leaves a cached statement ready for its next use whatever path the caller takes.
struct ResetOnExit {
    sqlite3_stmt* handle;
    ~ResetOnExit() {
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
};

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}
}  // namespace

struct Preferences::Connection {
    sqlite3* db = nullptr;
    Statement upsert, select, remove, removeAll;

    ~Connection() {
        sqlite3_finalize(std::exchange(upsert.handle, nullptr));
        sqlite3_finalize(std::exchange(select.handle, nullptr));
        sqlite3_finalize(std::exchange(remove.handle, nullptr));
        sqlite3_finalize(std::exchange(removeAll.handle, nullptr));
        sqlite3_close_v2(db);
    }

    std::string ErrorText() const { return db ? sqlite3_errmsg(db) : "no database"; }

    Result<void> Write(sqlite3_stmt* statement) {
        if (!statement) return Fail("settings store is not open");
        int code = sqlite3_step(statement);
        if (code != SQLITE_DONE) return Fail("cannot write setting: " + ErrorText());
        return {};
    }
};

namespace {
std::optional<OpenFailure> Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    int code = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (code == SQLITE_OK) return std::nullopt;
    OpenFailure failure{IsDamage(code), error ? error : sqlite3_errstr(code)};
    sqlite3_free(error);
    return failure;
}

std::optional<OpenFailure> QuickCheck(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (code != SQLITE_OK) return OpenFailure{IsDamage(code), sqlite3_errmsg(db)};
    Statement owner(check);
    code = sqlite3_step(check);
    if (code != SQLITE_ROW) return OpenFailure{IsDamage(code), sqlite3_errmsg(db)};
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    if (!text || std::string_view(text) != "ok") return OpenFailure{true, text ? text : "integrity check failed"};
    return std::nullopt;
}

std::optional<OpenFailure> Prepare(sqlite3* db, const char* sql, Statement& statement) {
    int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement.handle, nullptr);
    if (code != SQLITE_OK) return OpenFailure{IsDamage(code), sqlite3_errmsg(db)};
    return std::nullopt;
}

// Opens and checks one file (or ":memory:"), ready for use. An in-memory store takes URI file names
// in ATTACH, which is how it copies a file it cannot write.
Result<std::unique_ptr<Preferences::Connection>> Connect(const std::string& location, bool inMemory,
                                                          OpenFailure& failure) {
    auto connection = std::make_unique<Preferences::Connection>();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | (inMemory ? SQLITE_OPEN_URI : 0);
    int code = sqlite3_open_v2(location.c_str(), &connection->db, flags, nullptr);
    if (code != SQLITE_OK) {
        failure = {IsDamage(code) && code != SQLITE_ERROR, connection->ErrorText()};
        return Fail(failure.message);
    }
    sqlite3_busy_timeout(connection->db, busyTimeoutMilliseconds);
    sqlite3_extended_result_codes(connection->db, 1);
    // WAL with FULL sync flushes the log at every commit: one fsync per write, and durable.
    const char* journal = inMemory ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=WAL";
    for (auto step : {journal, "PRAGMA synchronous=FULL"}) {
        if (auto problem = Exec(connection->db, step)) {
            failure = *problem;
            return Fail(failure.message);
        }
    }
    if (!inMemory) {
        if (auto problem = QuickCheck(connection->db)) {
            failure = *problem;
            return Fail(failure.message);
        }
    }
    std::optional<OpenFailure> problem = Exec(connection->db, schema);
    if (!problem) problem = Prepare(connection->db, upsertSql, connection->upsert);
    if (!problem) problem = Prepare(connection->db, selectSql, connection->select);
    if (!problem) problem = Prepare(connection->db, deleteSql, connection->remove);
    if (!problem) problem = Prepare(connection->db, deleteAllSql, connection->removeAll);
    if (problem) {
        failure = *problem;
        return Fail(failure.message);
    }
    return connection;
}

// The system's reason at the end of a file-system failure ("cannot write <path>: <reason>").
std::string SystemReason(const std::string& error) {
    auto colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

// A file name SQLite reads as a URI: only '%', '?' and '#' mean something there.
std::string FileUri(const std::filesystem::path& path, std::string_view query) {
    std::string uri = "file:";
    for (char c : path.string()) {
        if (c == '%' || c == '?' || c == '#')
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            uri += c;
    }
    return uri + "?" + std::string(query);
}

// Copies the settings of a file this process cannot write into an in-memory store. Read-only first,
// which sees a write-ahead log left by a crash; a disk that cannot even hold SQLite's lock file is
// read as immutable (the main file alone). Nothing of the file is changed either way.
bool CopyInto(sqlite3* memory, const std::filesystem::path& path) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3_stmt* attach = nullptr;
        if (sqlite3_prepare_v2(memory, "ATTACH ?1 AS saved", -1, &attach, nullptr) != SQLITE_OK) return false;
        Statement owner(attach);
        const std::string uri = FileUri(path, query);
        sqlite3_bind_text(attach, 1, uri.c_str(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(attach) != SQLITE_DONE) continue;
        bool copied = sqlite3_exec(memory,
                                   "INSERT OR REPLACE INTO main.prefs(key, kind, value) "
                                   "SELECT key, kind, value FROM saved.prefs",
                                   nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_exec(memory, "DETACH saved", nullptr, nullptr, nullptr);
        if (copied) return true;
    }
    return false;
}

// Why a folder refuses the store, in the system's words ("Read-only file system") rather than
// SQLite's summary of them ("disk I/O error"): the reason a small file written there is refused.
std::string WhyUnwritable(const std::filesystem::path& path, const OpenFailure& failure) {
    auto probe = FileSystem::File::CreateTemporaryBeside(path);
    if (!probe) return SystemReason(probe.Error());
    Status written = probe->Write(std::string(probeBytes, '\0'));
    if (written) written = probe->Sync();
    (void)probe->Close();
    std::error_code ignored;
    std::filesystem::remove(probe->Path(), ignored);
    return written ? failure.message : SystemReason(written.Error());
}

// Removes the files of a store that SQLite created while failing to open it, so a disk that
// refused the store is left as it was found.
class LeftoverFiles {
public:
    explicit LeftoverFiles(const std::filesystem::path& path) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::path file = path.string() + suffix;
            std::error_code error;
            if (!std::filesystem::exists(file, error)) absent.push_back(std::move(file));
        }
    }
    void Remove() const {
        std::error_code error;
        for (const auto& file : absent) std::filesystem::remove(file, error);
    }

private:
    std::vector<std::filesystem::path> absent;
};

// Moves a damaged file and its write-ahead log out of the way, keeping them for inspection.
Result<std::filesystem::path> SetAside(const std::filesystem::path& path) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    auto aside = path;
    aside += ".corrupt-" + std::to_string(seconds);
    std::error_code error;
    for (int attempt = 1; std::filesystem::exists(aside, error); ++attempt) {
        aside = path;
        aside += ".corrupt-" + std::to_string(seconds) + "-" + std::to_string(attempt);
    }
    std::filesystem::rename(path, aside, error);
    if (error) return Fail("cannot set aside " + path.string() + ": " + error.message());
    auto wal = std::filesystem::path(path.string() + "-wal");
    if (std::filesystem::exists(wal, error)) std::filesystem::rename(wal, aside.string() + "-wal", error);
    std::filesystem::remove(path.string() + "-shm", error);
    return aside;
}

// SQLite's integrity report spans lines; the notice is one.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Opens a settings file for writing, setting a damaged one aside for a fresh store.
Result<std::unique_ptr<Preferences::Connection>> ConnectFile(const std::filesystem::path& path, OpenFailure& failure) {
    auto connection = Connect(path.string(), false, failure);
    if (!connection && failure.damaged && std::filesystem::exists(path)) {
        connection = Fail("");  // close the damaged file before moving it
        auto aside = SetAside(path);
        if (!aside) {
            failure = {false, aside.Error()};
            return aside.TakeFailure();
        }
        Log::Notice("The settings file {} was damaged ({}); it was kept as {} and default settings are used.",
                    path.string(), OneLine(failure.message), aside->string());
        connection = Connect(path.string(), false, failure);
    }
    return connection;
}

std::unique_ptr<Preferences>& Slot() {
    static std::unique_ptr<Preferences> instance;
    return instance;
}
}  // namespace

Preferences::Preferences(std::filesystem::path filePath, std::unique_ptr<Connection> open)
    : path(std::move(filePath)), connection(std::move(open)) {}

Preferences::~Preferences() = default;

Result<std::unique_ptr<Preferences>> Preferences::OpenFile(const std::filesystem::path& path) {
    OpenFailure failure;
    auto connection = ConnectFile(path, failure);
    if (!connection) return Fail("cannot open settings " + path.string() + ": " + connection.Error());
    return std::unique_ptr<Preferences>(new Preferences(path, std::move(connection).Value()));
}

std::unique_ptr<Preferences> Preferences::InMemory() {
    OpenFailure failure;
    auto connection = Connect(":memory:", true, failure);
    if (!connection) {
        Log::Error("in-memory settings unavailable: {}", connection.Error());
        return std::unique_ptr<Preferences>(new Preferences({}, nullptr));
    }
    return std::unique_ptr<Preferences>(new Preferences({}, std::move(connection).Value()));
}

Status Preferences::Open(const std::filesystem::path& path) {
    auto store = OpenFile(path);
    if (!store) return store.TakeFailure();
    Slot() = std::move(store).Value();
    return {};
}

Status Preferences::OpenOrKeepInMemory(const std::filesystem::path& path) {
    const LeftoverFiles leftovers(path);
    OpenFailure failure;
    auto connection = ConnectFile(path, failure);
    if (connection) {
        Slot() = std::unique_ptr<Preferences>(new Preferences(path, std::move(connection).Value()));
        return {};
    }
    auto store = InMemory();
    if (store->connection && std::filesystem::exists(path)) CopyInto(store->connection->db, path);
    Slot() = std::move(store);
    const std::string reason = OneLine(WhyUnwritable(path, failure));
    leftovers.Remove();  // of the failed open and of the copy, both closed by now
    auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return Fail(fmt::format("Settings cannot be saved in {} ({}); they are kept in memory for this run.",
                            folder.string(), reason));
}

Preferences& Preferences::Instance() {
    auto& slot = Slot();
    if (!slot) slot = InMemory();
    return *slot;
}

void Preferences::CloseInstance() { Slot() = InMemory(); }

Status Preferences::SetString(std::string_view key, std::string_view value) {
    if (!connection) return Fail("settings store is not open");
    auto* statement = connection->upsert.handle;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    sqlite3_bind_int(statement, 2, static_cast<int>(Kind::String));
    sqlite3_bind_text(statement, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return connection->Write(statement);
}

Status Preferences::SetInt(std::string_view key, std::int32_t value) {
    if (!connection) return Fail("settings store is not open");
    auto* statement = connection->upsert.handle;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    sqlite3_bind_int(statement, 2, static_cast<int>(Kind::Int));
    sqlite3_bind_int(statement, 3, value);
    return connection->Write(statement);
}

Status Preferences::SetFloat(std::string_view key, float value) {
    if (!connection) return Fail("settings store is not open");
    auto* statement = connection->upsert.handle;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    sqlite3_bind_int(statement, 2, static_cast<int>(Kind::Float));
    sqlite3_bind_double(statement, 3, static_cast<double>(value));
    return connection->Write(statement);
}

namespace {
// Runs the look-up and hands the row to `read` when the key holds a value of `kind`.
template <class Read>
auto Find(Preferences::Connection* connection, std::string_view key, Kind kind, Read read)
    -> decltype(read(static_cast<sqlite3_stmt*>(nullptr))) {
    if (!connection) return std::nullopt;
    auto* statement = connection->select.handle;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
        if (sqlite3_column_int(statement, 0) != static_cast<int>(kind)) return std::nullopt;
        return read(statement);
    }
    if (code != SQLITE_DONE) Log::Warning("cannot read setting: {}", connection->ErrorText());
    return std::nullopt;
}
}  // namespace

std::optional<std::string> Preferences::GetString(std::string_view key) const {
    return Find(connection.get(), key, Kind::String, [](sqlite3_stmt* row) -> std::optional<std::string> {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        int size = sqlite3_column_bytes(row, 1);
        return std::string(text ? text : "", static_cast<std::size_t>(size));
    });
}

std::optional<std::int32_t> Preferences::GetInt(std::string_view key) const {
    return Find(connection.get(), key, Kind::Int, [](sqlite3_stmt* row) -> std::optional<std::int32_t> {
        return static_cast<std::int32_t>(sqlite3_column_int64(row, 1));
    });
}

std::optional<float> Preferences::GetFloat(std::string_view key) const {
    return Find(connection.get(), key, Kind::Float, [](sqlite3_stmt* row) -> std::optional<float> {
        return static_cast<float>(sqlite3_column_double(row, 1));
    });
}

Status Preferences::WriteTogether(const std::function<Status(Preferences&)>& writes) {
    if (!connection) return Fail("settings store is not open");
    if (!sqlite3_get_autocommit(connection->db)) return writes(*this);
    // IMMEDIATE takes the write lock first, so the commit cannot fail for another writer's sake.
    if (sqlite3_exec(connection->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail("cannot write settings: " + connection->ErrorText());
    Status written = writes(*this);
    if (written && sqlite3_exec(connection->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        written = Fail("cannot write settings: " + connection->ErrorText());
    // A failed COMMIT may leave the transaction open; nothing of it must stay.
    if (!sqlite3_get_autocommit(connection->db)) sqlite3_exec(connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
    return written;
}

bool Preferences::HasKey(std::string_view key) const {
    if (!connection) return false;
    auto* statement = connection->select.handle;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    return sqlite3_step(statement) == SQLITE_ROW;
}

Status Preferences::DeleteKey(std::string_view key) {
    if (!connection) return Fail("settings store is not open");
    auto* statement = connection->remove.handle;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    return connection->Write(statement);
}

Status Preferences::DeleteAll() {
    if (!connection) return Fail("settings store is not open");
    auto* statement = connection->removeAll.handle;
    ResetOnExit reset{statement};
    return connection->Write(statement);
}
