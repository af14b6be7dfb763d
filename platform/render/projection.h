// Projection maths shared by the Camera and the draw lists; no GL, no objects.
//
// Conventions: the world is left-handed as the Transform has it (x right, y up, z forward along the
// track); a camera looks along its own +z. Screen points are pixels from the bottom-left corner of the
// picture, with z the distance in front of the camera along its view axis (negative behind it).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// World to GL view space (which looks along -z), for a camera at `position` turned by `rotation`.
glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation);
// Vertical field of view in degrees; aspect is width / height.
glm::mat4 PerspectiveMatrix(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane);

glm::vec3 ProjectToScreen(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& world,
                          const glm::vec2& screenSize);
Ray ScreenRay(const glm::mat4& view, const glm::mat4& projection, const glm::vec2& screenPoint,
              const glm::vec2& screenSize);

// The six planes (xyz inward normal, w offset) of a view-projection's frustum, for sphere tests.
struct Frustum {
    glm::vec4 planes[6];
    static Frustum FromViewProjection(const glm::mat4& viewProjection);
    bool SphereVisible(const glm::vec3& center, float radius) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), center) + p.w < -radius) return false;
        return true;
    }
};

}  // namespace platform
