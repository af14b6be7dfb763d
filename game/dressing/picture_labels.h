// Labels in the picture: world labels' boxes, the count label's rectangle and the numbers the player
// compares the crowd with, for the `view` line (ViewWatch) and the count label's dodge (LabelDodge).
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "game/dressing/picture_geometry.h"
#include "platform/core/object.h"

namespace platform {
class Camera;
class GameObject;
class TextMesh;
}  // namespace platform

namespace game::picture {

// A world label's four corners in the world (its text's box, with its background when it has one);
// false when it shows nothing.
bool LabelCorners(const platform::TextMesh& label, const Picture& picture, std::array<glm::vec3, 4>& out);
// How opaque a world label is drawn: its colour's alpha times the camera's near fade.
float LabelOpacity(const platform::TextMesh& label, const Picture& picture, const platform::Camera& camera);
// The picture rectangle of an interface element that follows a world point (the count label), as
// the canvas places it; false when its point is behind the camera.
bool FollowerRect(const Picture& picture, const platform::GameObject& element, Rect& out);
// The number labels of the current level's walls, boulders and gates (none without a level).
void NumberLabels(std::vector<platform::Ref<platform::TextMesh>>& out);
// Those of them that are in the picture and drawn at least half opaque, as picture rectangles; `out`
// is filled anew (allocating nothing once it has room).
void NumberRects(const Picture& picture, const platform::Camera& camera,
                 const std::vector<platform::Ref<platform::TextMesh>>& labels, std::vector<Rect>& out);

}  // namespace game::picture
