/*
 * Checks how an avatar number picks a sprite by name, how a pressed button leads to a scene
 * change, and how the black camera switches a canvas off. The first test builds its few objects by
 * hand and runs one frame. The second registers the scenes and runs the start-up to the intro
 * scene, because it works through the live application manager.
 */
#include "app/AppManager.h"
#include "app/ChangeScene.h"
#include "app/ProfilePictureSetter.h"
#include "common/GlobalStateData.h"
#include "engine/core/Engine.h"
#include "engine/core/FindObjects.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/storage/Preferences.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "scenes/SceneRegistry.h"

#include "ShellFixture.h"

namespace {
class SceneHelpersTest : public ShellFixture {
protected:
    static Sprite Named(const std::string& name) {
        Sprite sprite;
        sprite.name = name;
        return sprite;
    }
};
}  // namespace

TEST_F(SceneHelpersTest, ProfilePictureIsTheFirstWhoseNameHoldsTheAvatarNumber) {
    struct Case {
        int avatar;
        const char* expected;
    };
    // The match is on any part of the name and the first hit wins: 1 gives avatar_10, which holds
    // a 1 and is listed before avatar_1. No name holds a 7, so the image keeps its sprite.
    for (const Case& c : {Case{1, "avatar_10"}, Case{2, "avatar_2"}, Case{7, "unchanged"}}) {
        Profile profile;
        profile.avatar = c.avatar;
        GlobalStateData::currentProfile = profile;
        auto& object = SceneObject::Create("Avatar");
        auto& image = object.AddComponent<Image>();
        image.sprite = Named("unchanged");
        auto& setter = object.AddComponent<ProfilePictureSetter>();
        setter.sprites = {Named("avatar_10"), Named("avatar_1"), Named("avatar_2")};
        // The setter acts during this frame, so the profile, the image's sprite and the list must
        // be in place before it.
        Engine::RunFrame();
        ASSERT_TRUE(image.sprite.has_value());
        EXPECT_EQ(image.sprite->name, c.expected) << c.avatar;
        SceneObject::Destroy(&object);
    }
}

TEST_F(SceneHelpersTest, ChangeSceneButtonsAndTheBlackCamera) {
    RegisterScenes({});
    SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
    ASSERT_TRUE(Engine::RunUntil(
        [] { return SceneManager::ActiveScene() && SceneManager::ActiveScene()->Name() == "IntroScene"; }, 30));

    auto& canvasObject = SceneObject::Create("Canvas");
    auto& canvas = canvasObject.AddComponent<Canvas>();
    auto& buttonObject = SceneObject::Create("Go", &canvasObject);
    auto& button = buttonObject.AddComponent<Button>();
    buttonObject.AddComponent<ChangeScene>().scene = SceneLevel::Rud_Udi_Songs;
    button.Press();
    EXPECT_EQ(AppManager::_instance->GetCurrentScene(), SceneLevel::Rud_Udi_Songs);

    AppManager::_instance->CreateBlackCamera();
    EXPECT_FALSE(canvas.IsEnabled()) << "the screen stays black until the next first scene";
}
