#pragma once
// Switches between the song menu and the search menu. Leaving the search menu brings back exactly
// the thumbnails that were visible when it was opened.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <vector>

class Button;
class Canvas;
class ThumbnailFactory;
class SongCard;

class MenuSwitch : public Component {
public:
    // Scene settings.
    WeakRef<Canvas> songMenuCanvas, searchMenuCanvas;
    std::vector<WeakRef<Button>> triggerButtons;

    bool IsActivateSongMenu() const { return isActivateSongMenu; }

    void OnCreate() override;
    void OnDestroy() override;
    void Switch();
    void SetActive();

private:
    bool isActivateSongMenu = true;
    bool wired = false;
    std::vector<SongCard*> prevActivatedThumbnails;
    WeakRef<ThumbnailFactory> thumbnailFactory;
};
