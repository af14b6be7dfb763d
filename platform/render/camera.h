// Camera: a perspective view of the scene. It looks along its object's +z (forward).
//
// Contract:
// - fieldOfView is vertical, in degrees; the aspect comes from the picture it draws into.
// - clearFlags Skybox fills the background with the sky gradient of RenderSettings; SolidColor with
//   backgroundColor.
// - WorldToScreenPoint / ScreenPointToRay use pixels from the bottom-left corner (projection.h); z of a
//   screen point is the distance in front of the camera.
// - interpolate: drawn from between its last two fixed-step poses when it moves in FixedUpdate (see
//   PoseTrack); a camera moved in LateUpdate is drawn where it is.
// - main() is the first enabled camera tagged "MainCamera", else the first enabled camera, else null.
// - nearFadeStart / nearFadeEnd (0 / 0: off): renderers and labels that fade near the camera
//   (Renderer::fadeNearCamera, TextMesh::fadeNearCamera) are drawn at NearFade(distance) of their
//   opacity, where distance runs from the camera to the middle of their bounds: gone at nearFadeStart or
//   nearer, whole from nearFadeEnd on, in between in proportion. What stands between the camera and what
//   it watches (followers, coins, labels it passes) so never fills the picture.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/reflect/field_io.h"
#include "platform/render/pose_track.h"
#include "platform/render/projection.h"
#include "platform/scene/component.h"

namespace platform {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2 };

template <>
struct EnumNames<CameraClearFlags> {
    static constexpr std::pair<CameraClearFlags, const char*> values[] = {{CameraClearFlags::Skybox, "Skybox"},
                                                                          {CameraClearFlags::SolidColor, "SolidColor"}};
};

class Camera final : public Component {
public:
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 400.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.91f, 0.957f, 1.0f, 1.0f};
    bool interpolate = true;
    float nearFadeStart = 0.0f;
    float nearFadeEnd = 0.0f;

    // The share of its opacity a fading thing keeps at this distance from the camera (1 when off).
    float NearFade(float distance) const {
        if (!(nearFadeEnd > nearFadeStart) || distance >= nearFadeEnd) return 1.0f;
        if (distance <= nearFadeStart) return 0.0f;
        return (distance - nearFadeStart) / (nearFadeEnd - nearFadeStart);
    }

    // The pose the camera is drawn from at this interpolation alpha.
    glm::mat4 DrawnPose(float alpha) const;
    glm::mat4 ViewMatrix(float alpha = 1.0f) const;
    glm::mat4 ProjectionMatrix(float aspect) const;

    glm::vec3 WorldToScreenPoint(const glm::vec3& world, const glm::vec2& screenSize) const;
    Ray ScreenPointToRay(const glm::vec2& screenPoint, const glm::vec2& screenSize) const;

    PoseTrack& poseTrack() { return poses_; }

    void OnEnable() override;
    void OnDisable() override;

    static Camera* main();
    static const ObjectList<Camera*>& All();  // in the objects' memory: copies made in play join it

    template <class V>
    void Fields(V& v) {
        v.Field("fieldOfView", fieldOfView);
        v.Field("nearClipPlane", nearClipPlane);
        v.Field("farClipPlane", farClipPlane);
        v.Field("clearFlags", clearFlags);
        v.Field("backgroundColor", backgroundColor);
        v.Field("interpolate", interpolate);
        v.Field("nearFadeStart", nearFadeStart);
        v.Field("nearFadeEnd", nearFadeEnd);
    }
    bool Validate(std::string& error) const;

private:
    PoseTrack poses_;
    int listIndex_ = -1;
};

}  // namespace platform
