// PoseTrack: the world poses of an object at the last two fixed steps, so drawing can place it between
// them. Bodies move in 50 steps a second while frames come 60 a second; drawn at the step poses they
// would judder, drawn in between they glide.
//
// Contract:
// - Sample(worldMatrix) is called once per fixed step, after physics moved the bodies.
// - Resolve(live, alpha) gives the pose to draw: the blend of the two samples at alpha (0: the older one,
//   1: the newer one) while the live matrix still equals the newest sample; otherwise (never sampled,
//   only one sample, or moved since the step: teleported, animated in Update) the live matrix itself,
//   so nothing ever lags behind a move made outside the fixed step.
// - Reset() forgets both samples (on enable, after a teleport that should not be smeared).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

class PoseTrack {
public:
    void Sample(const glm::mat4& world);
    glm::mat4 Resolve(const glm::mat4& live, float alpha) const {
        glm::mat4 m = live;
        ResolveInPlace(m, alpha);
        return m;
    }
    // The same, in place: `pose` holds the live matrix and gets the pose to draw.
    void ResolveInPlace(glm::mat4& pose, float alpha) const {
        if (samples_ < 2 || alpha >= 1.0f || !Same(pose, currentMatrix_)) return;
        alpha = alpha < 0.0f ? 0.0f : alpha;
        const glm::vec3 p = glm::mix(previous_.position, current_.position, alpha);
        // Only moved (a running crowd): the live matrix with the blended position.
        if (previous_.rotation == current_.rotation && previous_.scale == current_.scale)
            pose[3] = glm::vec4(p, 1.0f);
        else
            Blend(pose, p, alpha);
    }
    void Reset() { samples_ = 0; }
    int samples() const { return samples_; }

private:
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    static Pose Decompose(const glm::mat4& m);
    // Every element equal (as ==: -0 is 0, NaN is nothing), without a branch per element.
    static bool Same(const glm::mat4& a, const glm::mat4& b) {
        bool differ = false;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) differ |= a[c][r] != b[c][r];
        return !differ;
    }
    void Blend(glm::mat4& pose, const glm::vec3& position, float alpha) const;
    Pose previous_, current_;
    glm::mat4 currentMatrix_{1.0f};
    int samples_ = 0;  // 0, 1 or 2 (two or more)
};

}  // namespace platform
