/*
 * Builds the camera matrices and converts between world points and screen pixels in both
 * directions. ProjectToScreen and ScreenRay expect the view and projection made here, and Frustum
 * takes their product, projection times view.
 */
#include "platform/render/projection.h"

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

// The conjugate equals the inverse only for a unit quaternion, so rotation must be normalized.
glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
    // The inverse of the camera's pose, then z turned round: GL's view space looks along -z while our
    // cameras look along +z. The turn also keeps world +x on the right of the picture.
    glm::mat4 inverse = glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(glm::mat4(1.0f), -position);
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * inverse;
}

glm::mat4 PerspectiveMatrix(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane) {
    return glm::perspective(glm::radians(fieldOfViewDegrees), aspect > 0 ? aspect : 1.0f, nearPlane, farPlane);
}

glm::vec3 ProjectToScreen(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& world,
                          const glm::vec2& screenSize) {
    glm::vec4 eye = view * glm::vec4(world, 1.0f);
    glm::vec4 clip = projection * eye;
    // View space looks along -z, so negating gives a positive distance in front.
    float depth = -eye.z;
    // A point level with the camera has w near 0 under perspective; it lands on the corner, with
    // its depth still valid.
    if (std::abs(clip.w) < 1e-12f) return {0.0f, 0.0f, depth};
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // On an 800 pixel wide picture, ndc.x 0.5 becomes (0.25 + 0.5) * 800 = 600.
    return {(ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, depth};
}

Ray ScreenRay(const glm::mat4& view, const glm::mat4& projection, const glm::vec2& screenPoint,
              const glm::vec2& screenSize) {
    glm::vec2 ndc = screenPoint / screenSize * 2.0f - 1.0f;
    glm::mat4 inverse = glm::inverse(projection * view);
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    // The origin lies on the near plane, not at the camera.
    glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w, b = glm::vec3(farPoint) / farPoint.w;
    return {a, glm::normalize(b - a)};
}

Frustum Frustum::FromViewProjection(const glm::mat4& m) {
    Frustum f;
    glm::vec4 row[4];
    // glm stores columns, so a row is gathered across all four.
    for (int i = 0; i < 4; ++i) row[i] = glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    // Inside means -w <= x <= w, so w + x >= 0 is the left plane; the other five follow alike.
    f.planes[0] = row[3] + row[0];
    f.planes[1] = row[3] - row[0];
    f.planes[2] = row[3] + row[1];
    f.planes[3] = row[3] - row[1];
    f.planes[4] = row[3] + row[2];
    f.planes[5] = row[3] - row[2];
    // Unit normals make the plane result a world distance, which SphereVisible compares with the
    // radius.
    for (glm::vec4& p : f.planes) p /= glm::length(glm::vec3(p));
    return f;
}

}  // namespace platform
