#pragma once
// The catalogue scene as the application builds it, drawn into a 1280x720 offscreen screen: the
// set-up the scene tests share, and the catalogue shown over served bundles.

#include "CatalogueFixture.h"

#include "engine/automation/AutomationServer.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/storage/Preferences.h"
#include "ui/KidLockPopup.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class DrawnCatalogueFixture : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        Preferences::CloseInstance();
    }
    void TearDown() override {
        CatalogueFixture::TearDown();
        Display::Set(nullptr, nullptr);
        Preferences::CloseInstance();
        AppManager::_instance = nullptr;
        KidLockPopup::kidsUnlock = nullptr;
    }

    // The catalogue of these songs, every card shown, with the bundle manager ready and the
    // `stored` songs fetched before.
    ThumbnailFactory& ShownCatalogue(const std::vector<SongRow>& songs, const std::vector<std::string>& stored = {}) {
        LoadSongs(songs);
        ReadyManager();
        MarkInitialized();
        appManager = &CreateAppManager();
        EXPECT_TRUE(RequestInOrder(stored));
        if (!stored.empty()) {
            EXPECT_TRUE(LoadedAndIdle(stored.back()));
        }
        ThumbnailFactory& factory = BuildCatalogue();
        factory.SetActiveAllThumbnails(true);
        Engine::RunFrame();
        return factory;
    }
    static bool Shown(const std::string& path) {
        SceneObject* object = AutomationServer::FindByPath(path);
        return object && object->IsActiveInHierarchy();
    }
    static std::filesystem::path Screenshots() {
        const std::filesystem::path folder = std::filesystem::path(SONGS_BINARY_DIR) / "catalogue-screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::unique_ptr<Renderer> renderer;
    AppManager* appManager = nullptr;
};
