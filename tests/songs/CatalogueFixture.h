#pragma once
// The catalogue scene as the application builds it, over a real master database file and real
// bundles served on 127.0.0.1, with an application manager to own the overlay tasks.

#include "../bundles/BundleFixture.h"
#include "../masterdata/MasterFixture.h"

#include "app/AppManager.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Lifecycle.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterDataLoader.h"
#include "masterdata/MasterTableSongs.h"
#include "scenes/CatalogueScene.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteStates.h"
#include "songs/SongCard.h"
#include "songs/ThumbnailFactory.h"
#include "songs/ThumbnailsLoader.h"
#include "songs/VideoSetter.h"
#include "songs/VideoThumbnail.h"

#include <sqlite3.h>

#include <string>
#include <vector>

struct SongRow {
    int songsMid;
    std::string name;
    std::optional<std::string> fileName;
    std::string releaseDate = "2024-01-01";
    std::optional<std::string> category = "Animals";  // no value: NULL
    int viewCount = 0;
    std::string customize = {};
};

class CatalogueFixture : public BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        ThumbnailsLoader::ResetForTesting();
        MasterDataLoader::IsLoaded = false;
        MasterTableSongs::Clear();
        AssetBundleManagerInitializer::startMasterDataLoading = [](MasterDataLoader*, const std::string&) {};
    }
    void TearDown() override {
        BundleFixture::TearDown();
        AssetBundleManagerInitializer::startMasterDataLoading = nullptr;
        MasterDataLoader::IsLoaded = false;
        FavoriteStates::instance = nullptr;
    }

    // The songs table of a real master database file, loaded as at start-up.
    void LoadSongs(const std::vector<SongRow>& rows) {
        fs::create_directories(root);
        const fs::path path = root / ("master-" + std::to_string(databases++) + ".bytes");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, masterSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);  // one write to disk for every row
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO songs (songs_mid, name, file_name, release_date, category, length, view_count, customize)"
                                     " VALUES (?, ?, ?, ?, ?, '1:23', ?, ?)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        for (const SongRow& row : rows) {
            sqlite3_bind_int(insert, 1, row.songsMid);
            sqlite3_bind_text(insert, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
            if (row.fileName)
                sqlite3_bind_text(insert, 3, row.fileName->c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, 3);
            sqlite3_bind_text(insert, 4, row.releaseDate.c_str(), -1, SQLITE_TRANSIENT);
            if (row.category)
                sqlite3_bind_text(insert, 5, row.category->c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, 5);
            sqlite3_bind_int(insert, 6, row.viewCount);
            sqlite3_bind_text(insert, 7, row.customize.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        Status loaded = MasterData::LoadFile(path);
        ASSERT_TRUE(loaded) << loaded.Error();
        MasterDataLoader::IsLoaded = true;
    }

    // The bundle manager's initializer reports success, as after the manifest arrived. It goes
    // before its start, which would switch bundle use on whatever the test chose.
    void MarkInitialized() {
        auto& object = SceneObject::Create("AssetBundleManagerInitializer");
        object.AddComponent<AssetBundleManagerInitializer>().Initialize(true);
        SceneObject::Destroy(&object);
    }

    // An application manager that never starts the login (its start is skipped).
    AppManager& CreateAppManager() {
        auto& object = SceneObject::Create("AppManager");
        auto& manager = object.AddComponent<AppManager>();
        manager.SetEnabled(false);
        return manager;
    }

    // Builds the catalogue scene's contents and runs its first frame (the thumbnails are built).
    ThumbnailFactory& BuildCatalogue(bool embedded = false) {
        {
            // As a scene load builds it: every creation step waits until the whole scene is built.
            Lifecycle::Deferral deferral;
            CatalogueScene::Build();
        }
        FindObjectOfType<EmbededChecker>()->isEmbeded = embedded;
        Engine::RunFrame();
        return *FindObjectOfType<ThumbnailFactory>();
    }

    static SongCard& ThumbnailOf(ThumbnailFactory& factory, const std::string& fileName) {
        if (SongCard* card = factory.CardOf(fileName)) return *card;
        throw std::runtime_error("no thumbnail for " + fileName);
    }
    // The display of a card in the row, scrolled on screen first as a child would scroll to it.
    static VideoThumbnail& ViewOf(ThumbnailFactory& factory, const std::string& fileName) {
        SongCard& card = ThumbnailOf(factory, fileName);
        factory.ScrollIntoView(card);
        if (VideoThumbnail* view = factory.ViewOf(card)) return *view;
        throw std::runtime_error("no display for " + fileName + " (not in the row)");
    }
    static float Fill(const SongCard& card) { return card.Fill(); }
    // The cover's fill as the card's display draws it.
    static float Fill(ThumbnailFactory& factory, const std::string& fileName) {
        return ViewOf(factory, fileName).downloadProgressImage.Get()->fillAmount;
    }
    // The names of the cards in the row, in screen order.
    static std::vector<std::string> Visible(ThumbnailFactory& factory) {
        std::vector<std::string> names;
        for (const SongCard* card : factory.Shown()) names.emplace_back(card->SongInfo().Name);
        return names;
    }
    int databases = 0;

    static std::vector<VideoSetter::PlayRequest> Plays() { return FindObjectOfType<VideoSetter>()->Requests(); }
};
