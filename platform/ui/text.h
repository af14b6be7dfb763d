// Text: a text label of the interface. Holds what it shows; the canvas drawing lays it out and draws it.
//
// Contract:
// - It is drawn inside its object's rectangle (rect_transform.h), placed there by alignment; fontSize
//   is the line height's em in canvas units. Lines break at '\n' and, with wrap on, between words that
//   would leave the rectangle (a word longer than the line stays whole). Text past the rectangle is not
//   cut off and its size is never fitted to the rectangle.
// - lineSpacing scales the distance between lines. shadowColor (alpha 0: none) draws a copy a little
//   below and to the right, so light text reads over a light sky.
// - color's alpha is the opacity, read and written by fades through ColorTarget.
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/scene/component.h"
#include "platform/tween/targets.h"
#include "platform/ui/text_anchor.h"

namespace platform {

class Text final : public Component, public ColorTarget {
public:
    std::string text;
    Color color = Color::White();
    float fontSize = 32.0f;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1.0f;
    bool wrap = true;
    Color shadowColor = Color::Clear();

    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }

    template <class V>
    void Fields(V& v) {
        v.Field("text", text);
        v.Field("color", color);
        v.Field("fontSize", fontSize);
        v.Field("alignment", alignment);
        v.Field("lineSpacing", lineSpacing);
        v.Field("wrap", wrap);
        v.Field("shadowColor", shadowColor);
    }
};

}  // namespace platform
