/*
 * Gives each test an empty folder of its own in the system's temporary directory and removes it
 * afterwards. Derived tests fill it with raw files or with databases built by running SQL, and
 * pass the returned paths to the code under test. masterSchema goes in front of INSERT statements,
 * whose values must follow its column order.
 */
#pragma once
// A temporary folder per test and small real SQLite files made from SQL text.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// The three tables with their columns, in a deliberately different order than the row classes.
inline const char* const masterSchema =
    "CREATE TABLE app_identification (prod_versions_apple TEXT, beta_versions_apple TEXT, prod_versions_google TEXT,"
    " beta_versions_google TEXT, prod_versions TEXT, beta_versions TEXT, use_app INTEGER, app_store_uri TEXT,"
    " google_play_uri TEXT, identification_apple TEXT, identification_google TEXT, app_identification_mid TEXT);"
    "CREATE TABLE songs (customize TEXT, view_count INTEGER, length TEXT, release_date TEXT, category TEXT, name TEXT,"
    " file_name TEXT, songs_mid INTEGER, extra_column TEXT);"
    "CREATE TABLE ui_text (zh_cn TEXT, es_es TEXT, fr_fr TEXT, en_us TEXT, ko_kr TEXT, ui_text_mid TEXT);";

class MasterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs of the same test at the same time apart.
        folder = fs::temp_directory_path() /
                 (std::string("masterdata_") + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid()));
        // A crashed run may have left a folder under the same name, and old databases in it would
        // make CREATE TABLE fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path MakeDatabase(const std::string& name, const std::string& sql) {
        fs::path path = folder / name;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
        // SQLite allocated the message, so SQLite must free it; null, as after success, is
        // allowed.
        sqlite3_free(error);
        sqlite3_close(db);
        return path;
    }

    fs::path WriteFile(const fs::path& relative, const std::string& bytes) {
        // An absolute path replaces folder in this join, so the file then lands outside the test's
        // folder.
        fs::path path = folder / relative;
        fs::create_directories(path.parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};
