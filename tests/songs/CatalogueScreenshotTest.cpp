/*
 * Builds the catalogue scene from the generated sample master data and pictures, renders it
 * offscreen, and measures how many card displays fit whole across the reference width. Display and
 * resource folder are set through static calls before the scene is built, because the cards draw
 * on both.
 */
#include "CatalogueFixture.h"

#include "bundles/Resources.h"
#include "engine/automation/PointerActions.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Toggle.h"
#include "ui/UIEventSyncExtension.h"

#include <cstdlib>

namespace {

class CatalogueScreenshotTest : public CatalogueFixture {};

// The sample catalogue's songs and pictures in the real scene, drawn at 1280x720: at least four
// whole cards side by side, each mostly picture.
TEST_F(CatalogueScreenshotTest, TheRowShowsFourLargeCardsAtOnce) {
    const fs::path resources = fs::path(SONGS_BINARY_DIR) / "resources-generated";
    // Skipping here, before any shared state is touched, leaves nothing to undo.
    if (!fs::exists(resources / "thumbnailatlas/thumbnailatlas.json")) GTEST_SKIP() << "build the sample_catalogue target first";
    // The final 0 keeps a video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto renderer = Renderer::CreateOffscreen(1280, 720);
    Display::Set(renderer.get(), nullptr);
    Resources::SetBuiltInFolder(resources);
    Status loaded = MasterData::LoadFile(resources / "MasterData/master_data_dev.bytes");
    ASSERT_TRUE(loaded) << loaded.Error();
    MasterDataLoader::IsLoaded = true;
    CreateManager(false);
    MarkInitialized();
    ThumbnailFactory& factory = BuildCatalogue();
    ASSERT_GE(factory.Cards().size(), 5u);
    factory.SetActiveAllThumbnails(true);
    const std::vector<SongCard*> row = factory.Shown();
    row[0]->SetFill(0.6f);  // one song downloading
    // Fill 0 means no download overlay; only cards 1 and 2 are set here.
    for (std::size_t stored = 1; stored < 3; ++stored) row[stored]->SetFill(0);
    row[1]->ShowFavorite(true);  // a favourite
    row[2]->SetNew(true);        // a new song
    for (int frame = 0; frame < 3; ++frame) Engine::RunFrame();

    int whole = 0;
    for (const auto& child : factory.thumbnailParent.Get()->Children()) {
        if (!child->IsActiveSelf()) continue;  // a display waiting for a card
        const Rect card = RectTransform::RectOf(*child);
        // A card starting at x = -10 is cut and not counted; one ending exactly at referenceWidth
        // counts.
        if (card.x >= 0 && card.x + card.width <= RectTransform::referenceWidth) ++whole;
        const Image* picture = child->GetComponent<Image>();
        EXPECT_TRUE(picture->sprite) << child->name << " has its picture";
    }
    EXPECT_GE(whole, 4);

    const fs::path folder = fs::path(SONGS_BINARY_DIR) / "catalogue-screenshots";
    fs::create_directories(folder);
    ASSERT_TRUE(PointerActions::Screenshot(folder / "Rud_Udi_Songs-row.png").IsOk());
    Engine::Reset();
    // Display was given a raw pointer, so it is cleared before the local unique_ptr destroys the
    // renderer.
    Display::Set(nullptr, nullptr);
    Resources::SetBuiltInFolder({});
}

}  // namespace
