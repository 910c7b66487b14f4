/*
 * Draws one rectangle from the first source that is there: the texture, the sprite's texture, a
 * generated rounded shape, or a flat colour. Draw settles the picture first and passes tint and
 * fill to the renderer in one call; a flat fill is cut here by FilledPart. Both ways take the side
 * from Side, so they fill alike.
 */
#include "engine/widgets/Image.h"

#include "engine/platform/Renderer.h"
#include "engine/widgets/SpriteTextures.h"

#include <algorithm>
#include <cmath>

namespace {
// An origin other than 1 counts as 0, so it falls to Left or Bottom.
FillFrom Side(FillMethod method, int origin) {
    if (method == FillMethod::Horizontal) return origin == 1 ? FillFrom::Right : FillFrom::Left;
    return origin == 1 ? FillFrom::Top : FillFrom::Bottom;
}
RenderRect ToRender(const Rect& r) { return RenderRect{r.x, r.y, r.width, r.height}; }
}  // namespace

void Image::SetFillAmount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

Rect Image::FilledPart(const Rect& rect, FillMethod method, int origin, float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    Rect part = rect;
    switch (Side(method, origin)) {
        case FillFrom::Left: part.width = rect.width * amount; break;
        case FillFrom::Right:
            part.width = rect.width * amount;
            part.x = rect.x + rect.width - part.width;
            break;
        case FillFrom::Top: part.height = rect.height * amount; break;
        // y grows downwards, so the top edge has to move: y 20, height 100 and amount 0.25 give
        // height 25 at y 95.
        case FillFrom::Bottom:
            part.height = rect.height * amount;
            part.y = rect.y + rect.height - part.height;
            break;
    }
    return part;
}

void Image::Draw(Renderer& renderer, const Rect& rect) {
    const RenderColor tint = DrawColor();
    if (tint.a == 0) return;
    const bool filled = type == ImageType::Filled;
    if (filled && fillAmount <= 0) return;

    std::shared_ptr<Texture> picture = texture;
    std::optional<PixelRect> part;
    if (!picture && sprite) {
        picture = SpriteTextures::For(*sprite);
        // A sprite without a texture draws nothing; going on would paint a plain rectangle in its
        // place.
        if (!picture) return;
        if (sprite->rect.width > 0 && sprite->rect.height > 0)
            part = PixelRect{sprite->rect.x, sprite->rect.y, sprite->rect.width, sprite->rect.height};
    }
    // The shape is made in scaled units, to match its size on screen: at scale 1.5, a 100x40
    // rectangle with radius 8 asks for 150x60 with radius 12.
    if (!picture && cornerRadius > 0) {
        const float scale = renderer.Transform().scale;
        picture = SpriteTextures::RoundedRectangle(static_cast<int>(std::lround(rect.width * scale)),
                                                   static_cast<int>(std::lround(rect.height * scale)),
                                                   static_cast<int>(std::lround(cornerRadius * scale)));
    }
    if (picture) {
        ImageStyle style;
        style.sprite = part;
        style.tint = tint;
        style.fillFrom = Side(fillMethod, fillOrigin);
        // The field is public and can be set without SetFillAmount, so it is clamped again; a
        // Simple image ignores it.
        style.fillAmount = filled ? std::clamp(fillAmount, 0.0f, 1.0f) : 1.0f;
        renderer.DrawImage(*picture, ToRender(rect), style);
        return;
    }
    renderer.FillRect(ToRender(filled ? FilledPart(rect, fillMethod, fillOrigin, fillAmount) : rect), tint);
}

void Image::Describe(nlohmann::ordered_json& out) const {
    if (sprite) out["sprite"] = sprite->name;
    out["fillAmount"] = fillAmount;
    out["color"] = {color.r, color.g, color.b, color.a};
}
