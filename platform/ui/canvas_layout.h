// Canvas layout: where interface rectangles land on the screen. Plain maths over the components, no
// GL, so buttons press by their rectangles in headless runs and tests as they do in a window.
//
// Contract:
// - Screen pixels here run from the bottom-left corner, y up (as Camera::WorldToScreenPoint gives them);
//   Button turns them into its normalised top-left area.
// - LayoutRect places one rectangle inside its parent's, both in the parent's canvas units.
// - PlaceOnScreen gives an object's rectangle on a screen of the given size and the mapping from its
//   canvas units to pixels (canvas scale times the Transform scales on the way, about each pivot).
//   It walks up to the object's Canvas (O(depth)); false when the object has no rectangle to place:
//   not under a canvas and not following the world, or following a point the camera cannot see.
// - Rectangles that follow the world need a projection: the drawing module installs one with
//   SetWorldToScreen (the main camera's). Without one they are not placed.
#pragma once

#include <functional>
#include <glm/glm.hpp>

#include "platform/ui/ui_image.h"

namespace platform {

class GameObject;
class RectTransform;

// A rectangle: its bottom-left corner and size.
struct UIRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
};

struct RectLayout {
    glm::vec2 anchorMin{0.0f}, anchorMax{1.0f}, anchoredPosition{0.0f}, sizeDelta{0.0f}, pivot{0.5f};
    static RectLayout Of(const RectTransform* rect);  // null: fills the parent
};

// The rectangle and its pivot point, in the parent's units.
struct LocalRect {
    UIRect rect;
    glm::vec2 pivotPoint{0.0f};
};
LocalRect LayoutRect(const UIRect& parent, const RectLayout& layout);

// An element's frame: its rectangle in its own units and how those units map to screen pixels
// (pixel = origin + scale * unit).
struct UIFrame {
    UIRect rect;
    glm::vec2 origin{0.0f};
    glm::vec2 scale{1.0f};
    bool followsWorld = false;

    glm::vec2 ToScreen(glm::vec2 unit) const { return origin + scale * unit; }
    UIRect ScreenRect() const { return {ToScreen(rect.min), scale * rect.size}; }
};

// The frame of a canvas root on this screen.
UIFrame CanvasFrame(float scaleFactor, glm::vec2 screenSize);
// A child's frame in its parent's, its own Transform scale (x, y) applied about its pivot.
UIFrame ChildFrame(const UIFrame& parent, const RectLayout& layout, glm::vec2 ownScale);
// A rectangle that follows a world point seen at `screenPoint`, sized by `scaleFactor`.
UIFrame WorldFollowingFrame(glm::vec2 screenPoint, float scaleFactor, const RectLayout& layout, glm::vec2 ownScale);

// How an object takes part in the layout.
enum class UIPlacement { None, Canvas, InCanvas, FollowsWorld, InWorldFollower };
UIPlacement PlacementOf(const GameObject& object);

bool PlaceOnScreen(const GameObject& object, glm::vec2 screenSize, UIFrame& out);

// Screen point (pixels, bottom-left) of a world point, false when it is behind the camera or there is
// no camera.
using WorldToScreenFn = std::function<bool(const glm::vec3& world, glm::vec2 screenSize, glm::vec2& screen)>;
void SetWorldToScreen(WorldToScreenFn project);
bool WorldToScreen(const glm::vec3& world, glm::vec2 screenSize, glm::vec2& screen);

// Fills. The part of `rect` a Horizontal or Vertical fill shows (origin 0: from the left or bottom, 1:
// from the right or top); other methods show all of it.
UIRect FilledPart(const UIRect& rect, FillMethod method, int origin, float amount);
// Whether a Radial360 fill shows the point `offset` from the rectangle's centre: the pie starts at the
// origin's side (0 bottom, 1 right, 2 top, 3 left) and turns clockwise (or not) through amount x 360
// degrees. The canvas shader draws the same rule.
bool RadialFillShows(glm::vec2 offset, int origin, bool clockwise, float amount);

// The scale world-following rectangles use: the main canvas's, or 1080 x 1920 matched by width.
float WorldLabelScale(glm::vec2 screenSize);

}  // namespace platform
