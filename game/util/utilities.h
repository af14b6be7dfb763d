// Utilities: where interface rectangles sit on the screen, for the coins that fly between them.
// Screen points are pixels from the screen's bottom-left corner, y up, on the screen the input uses
// (the window's picture, or the headless picture size).
#pragma once

#include <glm/vec2.hpp>

#include "platform/ui/canvas_layout.h"
#include "platform/ui/rect_transform.h"

namespace game {

struct Utilities {
    // The rectangle on the screen: its corner (x, y) and its size, scales on the way applied. An empty
    // rectangle at (0, 0) when it is not on any canvas.
    static platform::UIRect RectTransformToScreenSpace(const platform::RectTransform& rect);
    static platform::UIRect RectTransformToScreenSpace(const platform::RectTransform& rect, glm::vec2 screen);
    // The anchored position that puts the rectangle's pivot on this screen point (its parent's layout
    // as it is now); the rectangle's own anchored position when its parent is on no canvas.
    static glm::vec2 AnchoredPositionAt(const platform::RectTransform& rect, glm::vec2 screenPoint);
    // Canvas units to screen pixels where this rectangle's parent lays it out (1 off any canvas).
    static float PixelsPerUnit(const platform::RectTransform& rect);
    static glm::vec2 ScreenSize();
};

}  // namespace game
