/*
 * Turns anchors, pivots and scales into frames that map an object's own units to screen pixels, as
 * origin plus scale times point. PlaceOnScreen picks a case through PlacementOf, recurses up to a
 * canvas or a world-following root, then applies ChildFrame at each level on the way back down.
 * The fill helpers work on finished rectangles or offsets and need no frame. World-following roots
 * depend on the projection stored by SetWorldToScreen.
 */
#include "platform/ui/canvas_layout.h"

#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace platform {

namespace {
WorldToScreenFn& Projection() {
    static WorldToScreenFn project;
    return project;
}

// Local scale, because ChildFrame already multiplies in the parent's.
glm::vec2 OwnScale(const GameObject& object) { return glm::vec2(object.transform()->localScale()); }

bool UnderCanvas(const GameObject& object) {
    for (Transform* t = object.transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return true;
    return false;
}
}  // namespace

RectLayout RectLayout::Of(const RectTransform* r) {
    if (!r) return {};
    return {r->anchorMin, r->anchorMax, r->anchoredPosition, r->sizeDelta, r->pivot};
}

// The size is the anchor span plus sizeDelta. In a parent 1000 wide starting at 0, both anchors at
// 0.5, sizeDelta 200, pivot 0.5 and anchoredPosition 30 put the pivot at 530 and the left edge at
// 430.
LocalRect LayoutRect(const UIRect& parent, const RectLayout& l) {
    const glm::vec2 lo = parent.min + l.anchorMin * parent.size;
    const glm::vec2 hi = parent.min + l.anchorMax * parent.size;
    LocalRect out;
    out.rect.size = (hi - lo) + l.sizeDelta;
    out.pivotPoint = lo + (hi - lo) * l.pivot + l.anchoredPosition;
    out.rect.min = out.pivotPoint - l.pivot * out.rect.size;
    return out;
}

UIFrame CanvasFrame(float scaleFactor, glm::vec2 screenSize) {
    UIFrame f;
    f.scale = glm::vec2(scaleFactor);
    f.rect = {{0.0f, 0.0f}, screenSize / scaleFactor};
    return f;
}

UIFrame ChildFrame(const UIFrame& parent, const RectLayout& layout, glm::vec2 s) {
    const LocalRect local = LayoutRect(parent.rect, layout);
    // Own units map to the parent's about the pivot p: u -> p + s (u - p).
    UIFrame f;
    // The rectangle stays unscaled; the object's scale goes into the frame. With pivot 100, s = 2
    // and an identity parent, the origin is -100, so 100 still maps to 100.
    f.rect = local.rect;
    f.scale = parent.scale * s;
    f.origin = parent.origin + parent.scale * (local.pivotPoint - s * local.pivotPoint);
    f.followsWorld = parent.followsWorld;
    return f;
}

UIFrame WorldFollowingFrame(glm::vec2 screenPoint, float scaleFactor, const RectLayout& layout, glm::vec2 s) {
    UIFrame anchor;
    anchor.origin = screenPoint;
    anchor.scale = glm::vec2(scaleFactor);
    anchor.followsWorld = true;
    return ChildFrame(anchor, layout, s);
}

// Blending logarithms multiplies ratios instead of averaging them: width ratio 2 and height ratio
// 1 at match 0.5 give about 1.41, not 1.5. The fallback of 1 for sizes of zero or less keeps them
// out of the divisions and logarithms.
float Canvas::ScaleFactor(glm::vec2 reference, float match, glm::vec2 screen) {
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    const float logWidth = std::log2(screen.x / reference.x), logHeight = std::log2(screen.y / reference.y);
    const float m = std::fmin(std::fmax(match, 0.0f), 1.0f);
    return std::exp2(logWidth + (logHeight - logWidth) * m);
}

// The order matters: an object with its own Canvas is a root even when nested under another.
// Outside a canvas only the direct parent is checked for a RectTransform, so a plain object in
// between starts a new world follower.
UIPlacement PlacementOf(const GameObject& object) {
    if (object.GetComponent<Canvas>()) return UIPlacement::Canvas;
    if (UnderCanvas(object)) return UIPlacement::InCanvas;
    if (!object.GetComponent<RectTransform>()) return UIPlacement::None;
    Transform* parent = object.transform()->parent();
    if (parent && parent->gameObject()->GetComponent<RectTransform>()) return UIPlacement::InWorldFollower;
    return UIPlacement::FollowsWorld;
}

// On false, out is left untouched. A follower whose point cannot be projected makes its whole
// subtree fail, since children need the parent's frame first. Both recursive cases imply a parent
// exists.
bool PlaceOnScreen(const GameObject& object, glm::vec2 screen, UIFrame& out) {
    const RectLayout layout = RectLayout::Of(object.GetComponent<RectTransform>());
    switch (PlacementOf(object)) {
        case UIPlacement::None:
            return false;
        case UIPlacement::Canvas:
            out = CanvasFrame(object.GetComponent<Canvas>()->ScaleFactor(screen), screen);
            return true;
        case UIPlacement::InCanvas:
        case UIPlacement::InWorldFollower: {
            UIFrame parent;
            if (!PlaceOnScreen(*object.transform()->parent()->gameObject(), screen, parent)) return false;
            out = ChildFrame(parent, layout, OwnScale(object));
            return true;
        }
        case UIPlacement::FollowsWorld: {
            glm::vec2 point;
            if (!WorldToScreen(object.transform()->position(), screen, point)) return false;
            out = WorldFollowingFrame(point, WorldLabelScale(screen), layout, OwnScale(object));
            return true;
        }
    }
    return false;
}

// Origin 1 keeps the far edge fixed: a width of 100 from x = 10 at amount 0.25 becomes 25 wide
// from x = 85. Other fill methods get the whole rectangle back.
UIRect FilledPart(const UIRect& rect, FillMethod method, int origin, float amount) {
    const float a = std::fmin(std::fmax(amount, 0.0f), 1.0f);
    UIRect out = rect;
    if (method == FillMethod::Horizontal) {
        out.size.x = rect.size.x * a;
        if (origin == 1) out.min.x = rect.max().x - out.size.x;
    } else if (method == FillMethod::Vertical) {
        out.size.y = rect.size.y * a;
        if (origin == 1) out.min.y = rect.max().y - out.size.y;
    }
    return out;
}

bool RadialFillShows(glm::vec2 offset, int origin, bool clockwise, float amount) {
    constexpr float kPi = 3.14159265f;
    if (amount >= 1.0f) return true;
    if (amount <= 0.0f) return false;
    // Origin 0 starts at negative y, and each step adds a quarter turn counterclockwise. For
    // origin 2, clockwise, the offset (1, 0) lies 90 degrees past the start, so it shows once
    // amount reaches about 0.25.
    const float start = -0.5f * kPi + static_cast<float>(origin) * 0.5f * kPi;
    const float angle = std::atan2(offset.y, offset.x);
    float turn = clockwise ? start - angle : angle - start;
    turn = std::fmod(turn, 2.0f * kPi);
    // fmod keeps the sign of its input, so a turn of -270 degrees has to be shifted to 90 before
    // the comparison.
    if (turn < 0.0f) turn += 2.0f * kPi;
    return turn / (2.0f * kPi) <= amount;
}

void SetWorldToScreen(WorldToScreenFn project) { Projection() = std::move(project); }

// Until a projection is set this returns false, and world followers are not placed.
bool WorldToScreen(const glm::vec3& world, glm::vec2 screen, glm::vec2& out) {
    return Projection() && Projection()(world, screen, out);
}

float WorldLabelScale(glm::vec2 screen) {
    if (const Canvas* c = Canvas::Main()) return c->ScaleFactor(screen);
    // The same values as a Canvas with default fields, so labels keep a sensible size when no
    // canvas is enabled.
    return Canvas::ScaleFactor({1080.0f, 1920.0f}, 0.0f, screen);
}

}  // namespace platform
