// What a value animation can drive besides a Transform: small interfaces that the interface and drawing
// modules implement on their components (an image's colour and fill, a label's colour, a rectangle's
// anchored position, a material's main colour).
//
// Contract:
// - The animation reads the value once, when it starts (after its delay), and writes it every frame it
//   runs. It never keeps the pointer past the life of the object that owns the target: it holds that
//   object's handle and ends silently once the object is gone.
// - Opacity is the colour's alpha; a fade writes alpha only and keeps the current r, g, b.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/color.h"

namespace platform {

class ColorTarget {
public:
    virtual Color GetColor() const = 0;
    virtual void SetColor(const Color& color) = 0;

protected:
    ~ColorTarget() = default;
};

// A fill fraction in 0..1 (a progress bar).
class FillTarget {
public:
    virtual float GetFill() const = 0;
    virtual void SetFill(float fill) = 0;

protected:
    ~FillTarget() = default;
};

// A screen rectangle's position relative to its anchors, in pixels.
class AnchoredTarget {
public:
    virtual glm::vec2 GetAnchoredPosition() const = 0;
    virtual void SetAnchoredPosition(const glm::vec2& position) = 0;

protected:
    ~AnchoredTarget() = default;
};

}  // namespace platform
