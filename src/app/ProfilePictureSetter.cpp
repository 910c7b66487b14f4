#include "app/ProfilePictureSetter.h"

#include "common/GlobalStateData.h"
#include "engine/widgets/Image.h"

#include <string>

void ProfilePictureSetter::OnCreate() { image = GetComponent<Image>(); }

void ProfilePictureSetter::OnStart() {
    if (!image || !GlobalStateData::currentProfile) return;
    // The first picture in list order whose name holds the number: with avatar 1, "avatar_10"
    // listed before "avatar_1" is the one shown.
    const std::string number = std::to_string(GlobalStateData::currentProfile->avatar);
    for (const Sprite& sprite : sprites) {
        if (sprite.name.find(number) == std::string::npos) continue;
        image->sprite = sprite;
        return;
    }
}
