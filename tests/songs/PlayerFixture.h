/*
 * Builds a song player over an empty catalogue canvas and gives tests the means to load clips and
 * step time. SetUp resets the engine, puts a ready bundle manager in the scene and has
 * BuildPlayerCanvas make the player. A test then calls LoadSong to put a bundle in the manager's
 * table, starts the song through the player, and steps frames with RunUntil. The accessors return
 * references into objects that belong to the scene, so they are good only until TearDown resets
 * the engine.
 */
#pragma once
// The song player's canvas over a catalogue canvas, with real clips in real bundles held by the
// bundle manager's table of loaded bundles, a fake list of visible songs, fixed-step frames on an
// offscreen screen and the null sound output. Every wait has a time limit.

#include "bundles/AssetbundleManager.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "songs/AutoplaySongs.h"
#include "songs/PlayerCanvas.h"
#include "songs/VideoController.h"
#include "songs/VideoSetter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Returns whatever list a test has put in visible, and only notes the names asked for in
// downloads, in order and with repeats. Nothing is fetched.
class FakeVisibleSongs : public AutoplaySongs {
public:
    std::vector<AutoplaySong> visible;
    std::vector<std::string> downloads;

    std::vector<AutoplaySong> VisibleSongs() const override { return visible; }
    void Download(const std::string& fileName) override { downloads.push_back(fileName); }
};

class PlayerFixture : public ::testing::Test {
protected:
    static constexpr double step = 1.0 / 60;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Clears objects left by an earlier test before the new scene is built, so that lookups
        // cannot find an old one.
        Engine::Reset();
        Time::SetFixedStep(step);
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        SceneObject::Create("EventSystem").AddComponent<EventSystem>();

        manager = &SceneObject::Create("AssetbundleManager").AddComponent<AssetbundleManager>();
        manager->useAssetbundle = true;
        // Marks the manager as ready by hand, with an empty manifest, so no server or start-up
        // wait is needed. Songs get in through LoadSong instead.
        manager->initialized = true;
        manager->assetBundleManifest = std::make_shared<const BundleManifest>();

        SceneObject& catalogue = SceneObject::Create("Catalogue");
        catalogue.AddComponent<RectTransform>().Stretch();
        catalogueCanvas = &catalogue.AddComponent<Canvas>();

        PlayerCanvasSettings settings;
        settings.mainMenuCanvas = catalogueCanvas;
        // Hands over the address of a fixture member. It stays valid for the player's life,
        // because TearDown resets the engine before the fixture's members are destroyed.
        settings.autoplaySongs = &songs;
        settings.playSprite = Sprite{"play", {}, nullptr, {}};
        settings.pauseSprite = Sprite{"pause", {}, nullptr, {}};
        player = BuildPlayerCanvas(nullptr, settings);
        Engine::RunFrame();
    }
    void TearDown() override {
        // The scene goes first, while the display still has its renderer. The display then drops
        // its plain pointer before the fixture destroys the renderer.
        Engine::Reset();
        Display::Set(nullptr, nullptr);
        // The mixer is shared by the whole process, so a capture switched on by one test must not
        // reach the next.
        AudioOutput::Mixer().SetCapture(false);
    }

    static std::filesystem::path Clip(const std::string& name) { return std::filesystem::path(SONGS_SONG_CLIPS) / name; }

    // A song's bundle (named by its file name, holding its clip under the same name), loaded.
    void LoadSong(const std::string& fileName, const std::string& clip = "three-seconds.mp4") {
        const std::filesystem::path file = folder / fileName;
        ASSERT_TRUE(BundleWriter::Write(file, {{fileName + ".mp4", Clip(clip), std::nullopt}}));
        auto bundle = Bundle::Open(file);
        ASSERT_TRUE(bundle) << bundle.Error();
        // The key must be the plain file name, without .mp4, while the clip inside the bundle has
        // the ending. Loading the same name again replaces the earlier bundle.
        manager->assetBundles[fileName] = bundle.Value();
    }

    // Runs frames until `done` holds, for at most fifteen seconds of wall time (the decoder works
    // in real time beside the fixed-step frames).
    static bool RunUntil(const std::function<bool()>& done) {
        // A steady clock keeps the limit right even if the system time is changed. The condition
        // is tested before the first frame, so one that already holds costs no frame; a timeout
        // returns false for the caller to assert on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Engine::RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool RunUntilPlaying() { return RunUntil([&] { return Video().IsPlaying() && Video().Time() > 0; }); }
    // Also true when the video is simply not playing, so wait for playing first. The 1e-9 absorbs
    // rounding where the time meets the length.
    bool RunUntilEnd() {
        return RunUntil([&] { return !Video().IsPlaying() || Video().Time() >= Video().Length() - 1e-9; });
    }

    VideoPlayer& Video() const { return *player.player; }
    VideoController& Controls() const { return *player.controller; }
    VideoImage& Picture() const { return *player.player->GetComponent<VideoImage>(); }
    AudioSource& Sound() const { return *player.player->GetComponent<AudioSource>(); }
    bool PlayerShown() const { return player.root->GetComponent<Canvas>()->IsEnabled(); }
    bool CatalogueShown() const { return catalogueCanvas->IsEnabled(); }
    // The path is relative to Controls, as in "UnderBar/remainTime". A wrong path is not caught,
    // since the result of Find is used directly.
    const std::string& Label(const std::string& path) const {
        return player.root->Find("Controls/" + path)->GetComponent<Text>()->text;
    }

    TempFolder folder;
    std::unique_ptr<Renderer> renderer;
    AssetbundleManager* manager = nullptr;
    Canvas* catalogueCanvas = nullptr;
    FakeVisibleSongs songs;
    PlayerCanvas player;
};
