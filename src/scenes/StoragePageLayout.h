#pragma once
// The parents' storage page of the catalogue scene, built in code: a full-screen page over the
// catalogue (and the player) with a back button, the title, the space the songs use and the free
// space in large type, a "Delete all" button, and one large row per stored song (title, size in
// MB, a red "Delete"). It asks before deleting everything.

class Button;
class SceneObject;
class StoragePage;
class ThumbnailFactory;
class VideoSetter;

namespace StoragePageLayout {
// One row of the list: the song's title, its size, and its "Delete" button (or "Downloading").
SceneObject& Row(SceneObject* parent);
// The page as a root of its own canvas; `openButton` opens it behind the kid lock.
StoragePage& Build(Button& openButton, ThumbnailFactory& factory, VideoSetter* player);
}  // namespace StoragePageLayout
