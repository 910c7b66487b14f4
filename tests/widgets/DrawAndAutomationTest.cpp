/*
 * Reads pixels back from a drawn frame to check canvas order, partial fill and broken text, then
 * checks how a click by path is refused or accepted. Positions given to Box match pixel positions
 * in the render, so the probe points follow directly from the layout.
 */
#include "WidgetFixture.h"

#include "engine/automation/PointerActions.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/UiRenderer.h"

#include <filesystem>

namespace {
// Counts pixels whose red, green and blue are all below 100, ignoring alpha. The far edges are
// excluded: the call below covers x 0 to 599 and y 400 to 499.
int DarkPixels(const Renderer& r, int x0, int y0, int w, int h) {
    int count = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const RenderColor c = r.PixelAt(x, y);
            count += (c.r < 100 && c.g < 100 && c.b < 100) ? 1 : 0;
        }
    return count;
}
}  // namespace

TEST_F(WidgetTest, CanvasesDrawInOrderWithFillAndInvalidTextMarks) {
    SceneObject& back = MakeCanvas("Back", 0);
    SceneObject& front = MakeCanvas("Front", 1);
    // Red spans x 0-200 and Blue 100-300, so x = 50 shows Red alone and x = 150 lies in the
    // overlap.
    Box("Red", back, 0, 0, 200, 100).GetComponent<Image>()->color = Color{1, 0, 0, 1};
    Box("Blue", front, 100, 0, 200, 100).GetComponent<Image>()->color = Color{0, 0, 1, 1};
    auto& bar = *Box("Bar", back, 0, 200, 400, 50).GetComponent<Image>();
    bar.color = Color{0, 1, 0, 1};
    bar.type = ImageType::Filled;
    // A quarter of 400 is 100, so the probe at x = 50 is filled and the one at x = 150 is not.
    bar.fillAmount = 0.25f;
    SceneObject& label = SceneObject::Create("Label", &back);
    label.AddComponent<RectTransform>().Place({0, 0}, {0, 400}, {600, 100});
    auto& text = label.AddComponent<Text>();
    // FF and FE cannot occur in UTF-8, and E2 82 starts a three-byte character that the string
    // cuts short.
    text.text = "ok \xFF\xFE broken \xE2\x82";  // ill-formed bytes
    text.fontSize = 40;
    Engine::RunFrame();
    Display::DrawFrame();

    EXPECT_EQ(renderer->PixelAt(50, 50), (RenderColor{255, 0, 0, 255}));
    EXPECT_EQ(renderer->PixelAt(150, 50), (RenderColor{0, 0, 255, 255})) << "the later canvas is on top";
    EXPECT_EQ(renderer->PixelAt(50, 225), (RenderColor{0, 255, 0, 255}));
    EXPECT_NE(renderer->PixelAt(150, 225), (RenderColor{0, 255, 0, 255})) << "a quarter fill from the left";
    EXPECT_GT(DarkPixels(*renderer, 0, 400, 600, 100), 100) << "the text draws, marks and all";
    nlohmann::ordered_json described;
    text.Describe(described);
    // By default dump() throws on invalid UTF-8, so Describe must have put well-formed text into
    // the JSON.
    EXPECT_NO_THROW((void)described.dump()) << "the scene dump stays valid JSON";
}

TEST_F(WidgetTest, AutomationNamesWhatIsWrongWithATarget) {
    SceneObject& canvas = MakeCanvas("Canvas");
    int clicks = 0;
    Box("Play", canvas, 100, 100, 200, 100).AddComponent<Button>().onClick.Add([&] { ++clicks; });
    SceneObject& label = SceneObject::Create("Label", canvas.Find("Play"));
    label.AddComponent<RectTransform>().Stretch();
    label.AddComponent<Text>().text = "Play";
    SceneObject& hidden = Box("Hidden", canvas, 0, 0, 10, 10);
    hidden.SetActive(false);
    // Play spans x 100-300 with its centre at (200, 150); Cover starts at x = 150 and is a later
    // sibling, so it lies over that centre.
    Box("Cover", canvas, 150, 100, 200, 100);
    Engine::RunFrame();

    struct Case {
        const char* path;
        const char* error;
    } cases[] = {
        {"Canvas/Nothing", "no object at path Canvas/Nothing"},
        {"Canvas/Hidden", "object is inactive: Canvas/Hidden"},
        {"Canvas/Play", "covered by Canvas/Cover"},
    };
    for (const Case& c : cases) {
        const Status status = PointerActions::Click(c.path);
        ASSERT_FALSE(status.IsOk()) << c.path;
        EXPECT_EQ(status.Error(), c.error);
    }
    // A refused click must not reach the button, even when the object exists and is merely
    // covered.
    EXPECT_EQ(clicks, 0);
    canvas.Find("Cover")->SetActive(false);
    EXPECT_TRUE(PointerActions::Click("Canvas/Play/Label").IsOk()) << "a label inside the button presses the button";
    EXPECT_EQ(clicks, 1);

    const auto png = std::filesystem::path(SONGS_BINARY_DIR) / "widgets-automation.png";
    // This has to be an ASSERT, because file_size throws if the file does not exist.
    ASSERT_TRUE(PointerActions::Screenshot(png).IsOk());
    EXPECT_GT(std::filesystem::file_size(png), 100u);
}
