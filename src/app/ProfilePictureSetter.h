#pragma once
// On an image: shows the current profile's avatar picture.

#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"

#include <vector>

class Image;

class ProfilePictureSetter : public Component {
public:
    std::vector<Sprite> sprites;  // the avatar pictures, set in the scene
    Image* image = nullptr;

    void OnCreate() override;
    void OnStart() override;
};
