// Picture geometry: where things land in the camera's picture, worked out from the scene alone (no
// drawing), for the `view` trace line and the tests that hold the camera's poses to it.
//
// Contract:
// - Picture points are 0..1 from the picture's top left; the picture is the reference canvas's shape
//   (9:16) whatever the window's, so a run gives the same numbers everywhere.
// - Share() is the part of the picture a convex solid takes: its corners (and its edges, for the part
//   cut off by the near plane) are projected, the outline is their convex hull, clipped to the picture.
// - Rectangles overlap when they share some area; touching edges do not count.
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <utility>
#include <vector>

namespace platform {
class Camera;
}

namespace game::picture {

inline constexpr float kAspect = 1080.0f / 1920.0f;

struct Rect {
    glm::vec2 min{0.0f}, max{0.0f};
    bool Overlaps(const Rect& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

struct Picture {
    glm::vec3 eye{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the camera's world turn; it looks along its +z
    float tanHalfHeight = 0.57735f;             // tan of half the vertical field of view
    float aspect = kAspect;
    float nearPlane = 0.3f;

    // A camera as it stands now (not as drawn between fixed steps).
    static Picture Of(const platform::Camera& camera);
    // A world point in the camera's own axes (z: the distance in front of it).
    glm::vec3 ToView(const glm::vec3& world) const { return glm::inverse(rotation) * (world - eye); }
    // The picture point of a point in the camera's axes; false behind the near plane.
    bool ViewToPicture(const glm::vec3& view, glm::vec2& out) const;
    bool ToPicture(const glm::vec3& world, glm::vec2& out) const { return ViewToPicture(ToView(world), out); }
    glm::vec3 right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
    glm::vec3 up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
};

// The share (0..1) of the picture the convex solid with these corners and edges (pairs of corner
// indices) takes.
float Share(const Picture& picture, std::span<const glm::vec3> corners, std::span<const std::pair<int, int>> edges);
// The same for the unit box (-0.5..0.5 on each axis) placed by `model`, and for a flat quad (corners in order).
float BoxShare(const Picture& picture, const glm::mat4& model);
float QuadShare(const Picture& picture, const std::array<glm::vec3, 4>& corners);
// The picture rectangle around the points in front of the near plane, clipped to the picture; false when
// none is in front or it lies outside.
bool BoundingRect(const Picture& picture, std::span<const glm::vec3> corners, Rect& out);

// Area of a convex polygon clipped to the picture (0..1 square).
float ClippedArea(std::vector<glm::vec2> polygon);

}  // namespace game::picture
