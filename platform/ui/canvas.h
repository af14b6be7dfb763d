// Canvas: the root of a screen-space interface, drawn over the world. Its elements are laid out on a
// reference resolution and scaled to the screen.
//
// Contract:
// - The scale from canvas units to screen pixels blends the width ratio (screen / reference width)
//   and the height ratio by matchWidthOrHeight (0: match the width, 1: the height), in log space, so
//   0.5 keeps the area in step on screens of other shapes. The canvas rectangle is the screen divided
//   by that scale, so anchors at the edges stay at the screen's edges.
// - The canvas object's own RectTransform, position and scale are not used.
// - Canvases draw in sortingOrder, then hierarchy order; rectangles that follow world objects draw
//   below every canvas.
// - Main() is the first enabled canvas (its scale also sizes world-following labels), or null.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace platform {

class Canvas final : public Component {
public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;
    int sortingOrder = 0;

    float ScaleFactor(glm::vec2 screenSize) const {
        return ScaleFactor(referenceResolution, matchWidthOrHeight, screenSize);
    }
    static float ScaleFactor(glm::vec2 referenceResolution, float matchWidthOrHeight, glm::vec2 screenSize);

    void OnEnable() override;
    void OnDisable() override;
    static Canvas* Main();
    static const ObjectList<Canvas*>& All();  // in the objects' memory: copies made in play join it

    template <class V>
    void Fields(V& v) {
        v.Field("referenceResolution", referenceResolution);
        v.Field("matchWidthOrHeight", matchWidthOrHeight);
        v.Field("sortingOrder", sortingOrder);
    }
    bool Validate(std::string& error) const;
};

}  // namespace platform
