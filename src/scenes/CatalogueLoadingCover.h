#pragma once
// The catalogue's loading cover: a canvas above the row, the sky colour with lighting dots, that
// hides itself once the thumbnails are loaded (UnloadLoadingImage).

class SceneObject;

SceneObject& BuildCatalogueLoadingCover();
