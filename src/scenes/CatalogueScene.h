#pragma once
// The catalogue scene's contents, built in code: one row of large song cards in a scroll view,
// covered until the cards exist.

class SceneObject;

namespace CatalogueScene {
// The display of a song card, made a few times for the row (it shows the cards on screen): the picture fills it, the title sits on a band at its foot, the
// length, the new-song badge and a large heart on the picture, the download overlay over it all.
SceneObject& ThumbnailCard(SceneObject* parent);
void Build();
}  // namespace CatalogueScene
