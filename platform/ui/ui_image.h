// UIImage (the scene files' "Image"): a coloured, optionally rounded or textured rectangle of the
// interface, and the fill image of progress bars and timers.
//
// Contract:
// - It covers its object's rectangle (rect_transform.h). color multiplies the sprite; its alpha is the
//   opacity. Without a sprite it is a flat colour.
// - sprite names a PNG under <content>/textures/ (empty: none); one that cannot be read is drawn flat
//   and reported once.
// - cornerRadius rounds the corners, in canvas units, capped at half the shorter side (so a large
//   value makes a capsule or a disc).
// - imageType Filled ("type" names the component in scene files) shows only fillAmount (0..1) of the rectangle: Horizontal from the left (fillOrigin 0)
//   or the right (1), Vertical from the bottom (0) or the top (1), Radial360 a pie from the bottom (0),
//   right (1), top (2) or left (3), clockwise unless fillClockwise is false. A straight fill cuts the
//   rectangle itself, so a rounded bar stays rounded at its moving end (canvas_layout.h: FilledPart).
#pragma once

#include <algorithm>
#include <string>

#include "platform/core/color.h"
#include "platform/core/enum_names.h"
#include "platform/scene/component.h"
#include "platform/tween/targets.h"

namespace platform {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
    static constexpr EnumName<ImageType> values[] = {{ImageType::Simple, "Simple"}, {ImageType::Filled, "Filled"}};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr EnumName<FillMethod> values[] = {
        {FillMethod::Horizontal, "Horizontal"}, {FillMethod::Vertical, "Vertical"}, {FillMethod::Radial360, "Radial360"}};
};

class UIImage final : public Component, public ColorTarget, public FillTarget {
public:
    std::string sprite;
    Color color = Color::White();
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    float cornerRadius = 0.0f;

    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }
    float GetFill() const override { return fillAmount; }
    void SetFill(float fill) override { fillAmount = std::clamp(fill, 0.0f, 1.0f); }

    template <class V>
    void Fields(V& v) {
        v.Field("sprite", sprite);
        v.Field("color", color);
        v.Field("imageType", type);
        v.Field("fillMethod", fillMethod);
        v.Field("fillOrigin", fillOrigin);
        v.Field("fillAmount", fillAmount);
        v.Field("fillClockwise", fillClockwise);
        v.Field("cornerRadius", cornerRadius);
    }
    bool Validate(std::string& error) const;
};

}  // namespace platform
