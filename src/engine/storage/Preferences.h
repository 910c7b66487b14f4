#pragma once
// Persistent key-value settings (string, 32-bit int and float values) in an SQLite file of the data
// folder. Every write (or group of writes made together) is its own transaction flushed to the
// disk before the call returns, so a process killed between two writes keeps both. A value read as
// another type than it was written with is absent. A damaged file is set aside (renamed
// "<name>.corrupt-<unix time>") and the store starts empty, saying so once on stderr. Main thread.

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Preferences {
public:
    static constexpr const char* FileName = "prefs.sqlite";

    // Opens (or creates) the process-wide store at `path`. On failure the previous store stays.
    static Status Open(const std::filesystem::path& path);
    // As Open, but when the file cannot be written (a full or read-only disk) the process-wide store
    // holds in memory, for this run, what the file holds, and the file is left as it is. The
    // failure then names the cause and the folder in one line.
    static Status OpenOrKeepInMemory(const std::filesystem::path& path);
    // The process-wide store; an in-memory store until Open succeeds. A reference stays valid
    // until the next Open or CloseInstance.
    static Preferences& Instance();
    // Back to a fresh in-memory store (tests, shutdown).
    static void CloseInstance();

    // A store of its own, for tools, tests and benchmarks.
    static Result<std::unique_ptr<Preferences>> OpenFile(const std::filesystem::path& path);
    static std::unique_ptr<Preferences> InMemory();

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;
    ~Preferences();

    Status SetString(std::string_view key, std::string_view value);
    Status SetInt(std::string_view key, std::int32_t value);
    Status SetFloat(std::string_view key, float value);

    std::optional<std::string> GetString(std::string_view key) const;
    std::optional<std::int32_t> GetInt(std::string_view key) const;
    std::optional<float> GetFloat(std::string_view key) const;

    // Runs `writes` as one transaction: the writes in it reach the disk together or not at all (a
    // failing write, or a crash before the end, leaves the store as it was). Nested calls join the
    // transaction already open.
    Status WriteTogether(const std::function<Status(Preferences&)>& writes);

    bool HasKey(std::string_view key) const;
    Status DeleteKey(std::string_view key);
    Status DeleteAll();

    // Empty for an in-memory store.
    const std::filesystem::path& Path() const { return path; }

    // The open database; opaque outside the store's own source.
    struct Connection;

private:
    Preferences(std::filesystem::path path, std::unique_ptr<Connection> connection);

    std::filesystem::path path;
    std::unique_ptr<Connection> connection;
};
