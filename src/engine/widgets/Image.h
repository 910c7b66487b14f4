#pragma once
// A picture (a sprite of a picture file or of encoded bytes, or a texture given directly) or, with
// neither, a plain rectangle of its colour, optionally with rounded corners. The colour tints the
// picture. A filled image shows only `fillAmount` of itself, filled from one side.

#include "engine/assets/Sprite.h"
#include "engine/widgets/Graphic.h"

#include <memory>
#include <optional>

class Texture;

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };
// fillOrigin values: Horizontal fills from Left (0) or Right (1); Vertical from Bottom (0) or Top (1).
enum class OriginHorizontal { Left = 0, Right = 1 };
enum class OriginVertical { Bottom = 0, Top = 1 };

class Image : public Graphic {
public:
    std::optional<Sprite> sprite;
    std::shared_ptr<Texture> texture;  // wins over the sprite (video frames, generated pictures)
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    float cornerRadius = 0;  // reference units; for plain rectangles

    void SetFillAmount(float amount);
    void Draw(Renderer& renderer, const Rect& rect) override;
    void Describe(nlohmann::ordered_json& out) const override;

    // The part of `rect` a fill of `amount` from that side covers (plain rectangles).
    static Rect FilledPart(const Rect& rect, FillMethod method, int origin, float amount);
};
