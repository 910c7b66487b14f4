#pragma once
// The development server's accounts file: accounts, their child profiles and their favourite songs
// in one small SQLite file. A missing or empty file is created with the demo account; a file that
// is not an accounts file is refused and left untouched. Every change is one transaction, so the
// file holds the state before a request or after it, never a mix. Not thread-safe: the protocol
// serializes its calls.

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

struct AccountRow {
    std::string accId;
    std::string email;
    std::string currProf;
    std::int64_t earnedStar = 0;
    std::int64_t spentStar = 0;
    std::string createTm;
    int sysLang = 0;
    int useCellular = 0;
};

struct ProfileRow {
    std::string profName;
    int birthYear = 0;
    int gender = 0;
    int avatar = 0;
    std::string createTm;
};

enum class FavoriteChange { Done, AlreadyThere, NotThere, LimitReached };

class AccountStore {
public:
    // The account a new file starts with; the application reaches it with "demo" as its login id.
    static constexpr const char* DemoAccountId = "demo";
    static constexpr int EnglishLanguage = 10;
    // Keeps one account's list, and so the file, bounded whatever a client sends.
    static constexpr int DefaultMaxFavorites = 1000;

    static Result<AccountStore> Open(const std::filesystem::path& file, int maxFavorites = DefaultMaxFavorites);

    AccountStore(AccountStore&&) noexcept;
    AccountStore& operator=(AccountStore&&) noexcept;
    ~AccountStore();

    Result<std::optional<AccountRow>> FindAccount(std::string_view accId);
    // The account of a login id; an id seen for the first time gets a new account with the two
    // demo profiles, so any machine's application logs in.
    Result<AccountRow> FindOrCreateAccount(std::string_view accId);
    // In the order they were created.
    Result<std::vector<ProfileRow>> Profiles(std::string_view accId);
    // In the order they were added.
    Result<std::vector<int>> Favorites(std::string_view accId);
    Result<FavoriteChange> AddFavorite(std::string_view accId, int songsMid);
    Result<FavoriteChange> RemoveFavorite(std::string_view accId, int songsMid);

    const std::filesystem::path& Path() const { return path; }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    AccountStore(std::unique_ptr<sqlite3, Closer> db, std::filesystem::path path, int maxFavorites);

    std::unique_ptr<sqlite3, Closer> db;
    std::filesystem::path path;
    int maxFavorites = DefaultMaxFavorites;
};
