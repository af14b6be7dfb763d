#include "platform/render/pose_track.h"

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

PoseTrack::Pose PoseTrack::Decompose(const glm::mat4& m) {
    Pose p;
    p.position = glm::vec3(m[3]);
    p.scale = {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    // A zero-length axis is divided by 1 instead, so a flattened object yields no NaN here.
    glm::mat3 r(glm::vec3(m[0]) / (p.scale.x > 0 ? p.scale.x : 1.0f),
                glm::vec3(m[1]) / (p.scale.y > 0 ? p.scale.y : 1.0f),
                glm::vec3(m[2]) / (p.scale.z > 0 ? p.scale.z : 1.0f));
    p.rotation = glm::normalize(glm::quat_cast(r));
    return p;
}

void PoseTrack::Sample(const glm::mat4& world) {
    // The count is tested first because Reset leaves the old matrix in place.
    if (samples_ > 0 && world == currentMatrix_) {
        // Standing still: both samples become this pose, without decomposing it again.
        previous_ = current_;
        samples_ = 2;
        return;
    }
    previous_ = current_;
    current_ = Decompose(world);
    currentMatrix_ = world;
    if (samples_ == 0) previous_ = current_;
    samples_ = samples_ == 0 ? 1 : 2;
}

void PoseTrack::Blend(glm::mat4& pose, const glm::vec3& position, float alpha) const {
    glm::quat r = glm::slerp(previous_.rotation, current_.rotation, alpha);
    glm::vec3 s = glm::mix(previous_.scale, current_.scale, alpha);
    glm::mat4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(position, 1.0f);
    pose = m;
}

}  // namespace platform
