// RectTransform: an interface rectangle: where an element of the screen canvas sits and how large it is.
//
// Contract:
// - Units are canvas units (pixels of the canvas's reference resolution); y grows upward and (0, 0) is
//   the parent rectangle's bottom-left corner, as on the canvas.
// - anchorMin / anchorMax are fractions of the parent rectangle, pivot a fraction of this one.
// - The size is the span between the anchors in the parent plus sizeDelta (with both anchors on one
//   point, sizeDelta is the size). anchoredPosition places the pivot relative to the point the pivot
//   takes between the anchors (anchors at the parent's centre: offset from the centre).
// - The object's Transform local scale (x, y) scales the rectangle and everything under it about the
//   pivot, so punches and pulses work on interface elements; its local position and rotation are not used.
// - An object under a Canvas with no RectTransform fills its parent (anchors 0..1, no size delta).
// - Outside any Canvas, a rectangle whose parent has none follows its object's world position: the
//   pivot sits where the main camera sees that point (canvas_layout.h).
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "platform/scene/component.h"
#include "platform/tween/targets.h"

namespace platform {

class RectTransform final : public Component, public AnchoredTarget {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 pivot{0.5f, 0.5f};

    glm::vec2 GetAnchoredPosition() const override { return anchoredPosition; }
    void SetAnchoredPosition(const glm::vec2& position) override { anchoredPosition = position; }

    void OnEnable() override;
    void OnDisable() override;
    // Every enabled rectangle, in the order they were enabled (the drawing finds world-following ones here).
    static const ObjectList<RectTransform*>& All();  // in the objects' memory: copies made in play join it

    // Stretches over the whole parent (anchors 0..1, no size delta, centred pivot).
    void Stretch() {
        anchorMin = {0.0f, 0.0f};
        anchorMax = {1.0f, 1.0f};
        anchoredPosition = sizeDelta = {0.0f, 0.0f};
    }

    template <class V>
    void Fields(V& v) {
        v.Field("anchorMin", anchorMin);
        v.Field("anchorMax", anchorMax);
        v.Field("anchoredPosition", anchoredPosition);
        v.Field("sizeDelta", sizeDelta);
        v.Field("pivot", pivot);
    }

private:
    int listIndex_ = -1;
};

}  // namespace platform
