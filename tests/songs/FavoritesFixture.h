#pragma once
// The favourites store against a real server on 127.0.0.1 (server mode) and the preferences store
// (local mode), with a catalogue scene reduced to what the store looks up: the embedded checker, the
// favourites filter toggle (for the limit) and the popup manager (for the refusal).

#include "app/AppManager.h"
#include "common/CommonExtension.h"
#include "engine/core/FindObjects.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "masterdata/LocalizedTextManager.h"
#include "scenes/PopupScenes.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteToggle.h"
#include "songs/FavoritesSaver.h"
#include "ui/OkPopup.h"
#include "ui/PopupManager.h"

#include "net/NetFixture.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

inline std::string ListAnswer(const std::string& members) {
    return R"({"msgType":1704,"errCode":0)" + (members.empty() ? "" : "," + members) + "}";
}
inline const std::string addAnswer = R"({"msgType":1702,"errCode":0})";
inline const std::string removeAnswer = R"({"msgType":1706,"errCode":0})";

inline std::set<std::int32_t> Sorted(const std::unordered_set<std::int32_t>& ids) { return {ids.begin(), ids.end()}; }

class FavoritesFixture : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        BuildScene();
    }
    void TearDown() override {
        AppManager::_instance = nullptr;
        NetFixture::TearDown();
    }

    // The next case of a table, on a fresh engine; the server stays and its earlier posts are skipped.
    void Restart() {
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        Preferences::CloseInstance();
        DeviceOverrides::Reset();
        DeviceOverrides::Enable();
        MessageBoxPopup::message.clear();
        AppManager::_instance = nullptr;
        BuildScene();
    }
    void BuildScene() {
        LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
        GlobalStateData::session = "tok-1";
        postsBefore = Posts().size();
        MakeTransport("dev");
        SceneObject::Create("EmbededChecker").AddComponent<EmbededChecker>();
        filter = &SceneObject::Create("FavoriteToggle").AddComponent<FavoriteToggle>();
        filter->numberOfSongs = 2;
        SceneObject& manager = SceneObject::Create("PopupManager");
        manager.AddComponent<RectTransform>();
        popups = &manager.AddComponent<PopupManager>();
        popups->okPopupTemplate = [](SceneObject* parent) -> SceneObject& { return BuildOkPopup(parent); };
        popups->OnCreate();
    }

    // The store as the intro adds it, on an object of its own.
    FavoritesSaver& MakeSaver() {
        saver = &FavoritesSaver::AddOnce(SceneObject::Create("AppManager"));
        return *saver;
    }
    // The store once its list request has been answered with `reply`.
    FavoritesSaver& SaverWithList(Reply reply) {
        Answer(std::move(reply));
        MakeSaver();
        EXPECT_TRUE(RunUntil([this] { return PostCount() == 1 && saver->RequestsRunning() == 0; }));
        return *saver;
    }
    // Runs frames until every request the store sent is answered.
    bool Settled() { return RunUntil([this] { return saver->RequestsRunning() == 0; }); }
    std::size_t PostCount() { return Posts().size() - postsBefore; }
    nlohmann::json PostedBody(std::size_t index) { return nlohmann::json::parse(Posts().at(postsBefore + index).body); }
    std::string OpenPopupText() {
        SceneObject* popup = popups->okPopupObj.Get();
        if (!popup || !popup->IsActiveSelf()) return "";
        return popup->GetComponent<OkPopup>()->text->text;
    }

    FavoritesSaver* saver = nullptr;
    FavoriteToggle* filter = nullptr;
    PopupManager* popups = nullptr;
    std::size_t postsBefore = 0;
};

