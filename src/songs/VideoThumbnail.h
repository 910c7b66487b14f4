#pragma once
// The display of one song card: its picture, title, length, favourite heart, new badge and download
// overlay. The row keeps a few of these and binds each to the card it shows while that card is on
// screen or next to it; a tap or a heart goes to the bound card. The overlay covers the card while
// the song still has to be fetched and shrinks as the download runs.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/widgets/PointerEvents.h"

#include <cstdint>
#include <string>

class Button;
class Image;
class SceneObject;
class SongCard;
class SpriteAtlas;
class Text;
class Toggle;

class VideoThumbnail : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    // Titles longer than this many UTF-16 units are cut and end in "...".
    static constexpr std::size_t titleLimit = 20;

    // Scene settings.
    WeakRef<Text> title;
    WeakRef<Text> length;
    WeakRef<Image> downloadProgressImage;
    WeakRef<SceneObject> newImage;

    // The card shown now; none while the display waits in the row's pool.
    SongCard* Card() const { return card; }
    Toggle* FavoriteToggle() const { return favoriteToggle.Get(); }
    SceneObject* NewImage() const { return newImage.Get(); }

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    // Shows this card (its picture from the atlas, when there is one), or none.
    void Bind(SongCard* shown, const SpriteAtlas* atlas);
    // The bound card's state shown again (cover, heart, badge).
    void Redraw();
    // A press on a stored song's card starts preparing its clip, so the tap that ends it shows
    // the first picture sooner; the release (or a drag taking the press over) ends it.
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;

    // The title shown for a name: whole up to titleLimit UTF-16 units, else its first titleLimit
    // units and "..." (one unit fewer when the limit would split a character in two).
    static std::string ShortTitle(std::string_view name);

private:
    void OnClickButton();
    void OnFavoriteChanged(bool isOn);
    void ShowPicture(const SpriteAtlas* atlas);
    void SetOverlayFill(float fill);

    SongCard* card = nullptr;
    SongCard* pressed = nullptr;  // the card under the press, should the row rebind this display
    WeakRef<Button> button;
    WeakRef<Image> image;
    WeakRef<Toggle> favoriteToggle;
};
