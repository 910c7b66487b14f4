/*
 * Shows whichever SongCard the row binds and keeps no song state of its own. Bind fills in title,
 * length and picture, then Redraw copies the states that can change later: cover, heart and badge.
 * Clicks, presses and heart changes travel the other way, to the card, and do nothing when there
 * is none. The two listeners added in OnCreate are taken off again in OnDestroy.
 */
#include "songs/VideoThumbnail.h"

#include "common/OfflineMode.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "songs/SongCard.h"
#include "ui/UIEventSyncExtension.h"

#include <nlohmann/json.hpp>

namespace {
// UTF-16 units of the UTF-8 sequence that starts with this byte (continuation bytes count 0).
std::size_t Utf16Units(unsigned char lead) {
    if ((lead & 0xC0) == 0x80) return 0;
    // Four-byte sequences, led by 0xF0 or above, lie beyond the first 65536 code points and take a
    // surrogate pair in UTF-16.
    return lead >= 0xF0 ? 2 : 1;
}
}  // namespace

std::string VideoThumbnail::ShortTitle(std::string_view name) {
    std::size_t units = 0;
    // name.size() stands for no cut yet; the first character that would pass the limit fixes it,
    // at its lead byte. 19 ASCII letters and an emoji make 21 units, so the cut falls at byte 19
    // and the result is the 19 letters and "...".
    std::size_t cut = name.size();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::size_t add = Utf16Units(static_cast<unsigned char>(name[i]));
        if (add == 0) continue;
        if (units + add > titleLimit && cut == name.size()) cut = i;
        units += add;
    }
    if (units <= titleLimit) return std::string(name);
    return std::string(name.substr(0, cut)) + "...";
}

void VideoThumbnail::OnCreate() {
    button = Object().GetComponent<Button>();
    image = Object().GetComponent<Image>();
    favoriteToggle = Object().GetComponentInChildren<Toggle>(IncludeInactive::Yes);
    if (Button* own = button.Get()) own->onClick.Add(this, &VideoThumbnail::OnClickButton);
    if (Toggle* heart = favoriteToggle.Get()) heart->onValueChanged.Add(this, &VideoThumbnail::OnFavoriteChanged);
}

void VideoThumbnail::OnDestroy() {
    if (Button* own = button.Get()) own->onClick.Remove(this, &VideoThumbnail::OnClickButton);
    if (Toggle* heart = favoriteToggle.Get()) heart->onValueChanged.Remove(this, &VideoThumbnail::OnFavoriteChanged);
}

void VideoThumbnail::Bind(SongCard* shown, const SpriteAtlas* atlas) {
    card = shown;
    // Without a card the old texts and picture stay in place, but Redraw and the clicks do
    // nothing.
    if (!card) return;
    if (Text* label = title.Get()) label->text = ShortTitle(card->SongInfo().Name);
    if (Text* label = length.Get()) label->text = std::string(card->SongInfo().Length);
    ShowPicture(atlas);
    Redraw();
}

void VideoThumbnail::ShowPicture(const SpriteAtlas* atlas) {
    Image* picture = image.Get();
    if (!picture) return;
    const Sprite* sprite = atlas ? atlas->GetSprite(card->FileName()) : nullptr;
    if (sprite)
        picture->sprite = *sprite;
    else
        picture->sprite.reset();  // a plain face, not the picture of the card shown before
}

void VideoThumbnail::Redraw() {
    if (!card) return;
    SetOverlayFill(card->Fill());
    // Telling the listeners would send the card's own state back to it through OnFavoriteChanged,
    // like a tap on the heart.
    if (Toggle* heart = favoriteToggle.Get(); heart && heart->IsOn() != card->IsFavorite())
        UIEventSyncExtension::SetValue(*heart, card->IsFavorite());  // reaches no listener
    if (SceneObject* badge = newImage.Get(); badge && badge->IsActiveSelf() != card->IsNew()) badge->SetActive(card->IsNew());
}

void VideoThumbnail::OnClickButton() {
    if (card) card->OnClickButton();
}

void VideoThumbnail::OnPointerDown(const PointerEventData&) {
    pressed = card;
    if (pressed) pressed->OnPress();
}

void VideoThumbnail::OnPointerUp(const PointerEventData&) {
    if (pressed) pressed->OnPressEnded();
    // Forgotten here, so a further release without a new press reports nothing.
    pressed = nullptr;
}

void VideoThumbnail::OnFavoriteChanged(bool isOn) {
    if (card) card->OnFavoriteChanged(isOn);
}

// An uncovered card shows nothing of the overlay, the marks drawn on it included.
void VideoThumbnail::SetOverlayFill(float fill) {
    Image* overlay = downloadProgressImage.Get();
    if (!overlay) return;
    overlay->SetFillAmount(fill);
    // At 0.4 the overlay stays active and partly filled; at 0 it is switched off together with its
    // children. The comparison leaves SetActive for real changes.
    if (overlay->Object().IsActiveSelf() != (fill > 0)) overlay->Object().SetActive(fill > 0);
    // No download can start without the network: the cover keeps no download mark.
    if (SceneObject* mark = overlay->Object().Find("Arrow"); mark && mark->IsActiveSelf() == OfflineMode::active)
        mark->SetActive(!OfflineMode::active);
}

void VideoThumbnail::Describe(nlohmann::ordered_json& out) const {
    if (!card) return;
    out["songsMid"] = card->SongInfo().SongsMid;
    out["fileName"] = card->FileName();
    out["isDownloaded"] = card->IsDownloaded();
    out["fill"] = card->Fill();
}
