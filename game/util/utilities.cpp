/*
 * Converts between canvas layout and screen pixels. Each conversion asks PlaceOnScreen for a
 * frame: the rectangle's own frame gives its screen area, while its parent's frame gives the units
 * in which its anchored position is measured. Nothing is cached, so results follow the layout at
 * the time of the call.
 */
#include "game/util/utilities.h"

#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace game {

using platform::UIFrame;
using platform::UIRect;

glm::vec2 Utilities::ScreenSize() {
    return {static_cast<float>(platform::Input::screenWidth()), static_cast<float>(platform::Input::screenHeight())};
}

UIRect Utilities::RectTransformToScreenSpace(const platform::RectTransform& rect) {
    return RectTransformToScreenSpace(rect, ScreenSize());
}

UIRect Utilities::RectTransformToScreenSpace(const platform::RectTransform& rect, glm::vec2 screen) {
    UIFrame frame;
    if (!platform::PlaceOnScreen(*rect.gameObject(), screen, frame)) return {};
    return frame.ScreenRect();
}

namespace {
// False both for a rectangle without a parent and for a parent that cannot be placed; callers then
// use their fallback, and out is not to be read.
bool ParentFrame(const platform::RectTransform& rect, UIFrame& out) {
    platform::Transform* parent = rect.transform()->parent();
    return parent && platform::PlaceOnScreen(*parent->gameObject(), Utilities::ScreenSize(), out);
}
}  // namespace

glm::vec2 Utilities::AnchoredPositionAt(const platform::RectTransform& rect, glm::vec2 screenPoint) {
    UIFrame parent;
    if (!ParentFrame(rect, parent)) return rect.anchoredPosition;
    // The pivot lands at lo + (hi - lo) * pivot + anchoredPosition, in the parent's units (canvas_layout.h).
    const glm::vec2 unit = (screenPoint - parent.origin) / parent.scale;
    const glm::vec2 lo = parent.rect.min + rect.anchorMin * parent.rect.size;
    const glm::vec2 hi = parent.rect.min + rect.anchorMax * parent.rect.size;
    // Along x, with parent origin 50, scale 2, rect.min -200, size 400 and both anchors 0.5,
    // screen point 250 gives unit 100 and lo = hi = 0, so the answer is 100.
    return unit - (lo + (hi - lo) * rect.pivot);
}

float Utilities::PixelsPerUnit(const platform::RectTransform& rect) {
    UIFrame parent;
    // Only the horizontal scale is reported.
    return ParentFrame(rect, parent) ? parent.scale.x : 1.0f;
}

}  // namespace game
