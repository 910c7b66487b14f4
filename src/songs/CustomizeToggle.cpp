/*
 * Narrows the songs to those with a Customize text and gives that filter to the base toggle.
 * Initialize runs the query once for the label, then registers it to run again at each switch to
 * on.
 */
#include "songs/CustomizeToggle.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Text.h"

#include <algorithm>

void CustomizeToggle::OnCreate() {
    // The base call subscribes Initialize to the loaded event.
    CategoryToggle::OnCreate();
    title = Object().GetComponentInChildren<Text>(IncludeInactive::Yes);
}

CategoryToggle::Selection CustomizeToggle::Query() const {
    Selection songs = AllSongs();
    std::erase_if(songs, [](const MasterInfoSongs* song) { return song->Customize.empty(); });
    SortNewestFirst(songs);
    return songs;
}

void CustomizeToggle::Initialize() {
    Log::Info("Initialize {0}.", "CustomizeToggle");
    const Selection group = Query();
    if (Text* label = title.Get(); label && !group.empty()) label->text = std::string(group.front()->Customize);
    ShowOnSelect([this] { return Query(); });
}
