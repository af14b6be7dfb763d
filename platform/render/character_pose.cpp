/*
 * Turns a packed pose into the cosine and sine pairs that bend a humanoid. PoseJoints unpacks the
 * vec4, asks MotionLimbs for the angles of one or two motions, mixes them and only then takes
 * cosines and sines. Both are pure functions of their arguments, so no state is carried from frame
 * to frame.
 */
#include "platform/render/character_pose.h"

#include <cmath>

namespace platform {

namespace {

constexpr float kTau = 6.2831853f;

glm::vec2 CosSin(float angle) { return {std::cos(angle), std::sin(angle)}; }

}  // namespace

// Phase counts cycles, not radians: each motion repeats when phase grows by 1, and the terms at
// twice the rate repeat within that.
Limbs MotionLimbs(BodyMotion motion, float phase) {
    Limbs l;
    l.armRaise = 0.1f;
    const float s = std::sin(kTau * phase), c = std::cos(kTau * phase);
    switch (motion) {
        case BodyMotion::Idle:  // a slow breathe
            l.armSwing = glm::vec2(0.05f * s);
            l.armRaise = 0.1f + 0.05f * s;
            l.bob = 0.01f * s;
            break;
        case BodyMotion::Walk:
            l.legSwing = glm::vec2(-0.5f, 0.5f) * s;
            l.armSwing = glm::vec2(0.45f, -0.45f) * s;
            // The absolute value lifts the body twice per cycle: highest as the legs pass (phase 0
            // and 0.5), zero at the widest stride (phase 0.25 and 0.75).
            l.bob = 0.025f * std::abs(c);
            l.lean = 0.06f;
            break;
        case BodyMotion::Run:  // long strides, arms pumping against the legs
            l.legSwing = glm::vec2(-0.85f, 0.85f) * s;
            l.armSwing = glm::vec2(1.0f, -1.0f) * s;
            l.armRaise = 0.2f;
            l.bob = 0.06f * std::abs(c);
            l.lean = 0.22f;
            l.turn = 0.12f * s;
            break;
        case BodyMotion::Dance: {  // arms up and waving, bouncing, hips swaying
            const float s2 = std::sin(2.0f * kTau * phase);
            l.legSpread = 0.12f;
            l.legSwing = glm::vec2(0.25f, -0.25f) * s;
            l.armSwing = glm::vec2(0.35f, -0.35f) * s2;
            l.armRaise = 2.7f + 0.25f * s2;
            l.bob = 0.08f * std::abs(s2);
            l.turn = 0.45f * s;
            break;
        }
        case BodyMotion::Fall:  // arms up, legs kicking, tumbling over
            l.legSpread = 0.35f;
            l.legSwing = glm::vec2(0.6f, -0.6f) * std::sin(2.0f * kTau * phase);
            l.armRaise = 2.8f;
            l.armSwing = glm::vec2(0.3f, -0.3f) * s;
            l.tumble = kTau * phase;
            break;
    }
    return l;
}

PoseJointData PoseJoints(const glm::vec4& pose) {
    PoseJointData j;
    if (pose.z < 0.0f) return j;
    // Undoes PackPose: motion 2 fading from motion 1 is packed as 10, and 10 % 8 = 2, 10 / 8 = 1.
    // Adding 0.5 rounds before the cast truncates. Motion values must stay below 8.
    const int motions = static_cast<int>(pose.z + 0.5f);
    Limbs a = MotionLimbs(static_cast<BodyMotion>(motions % 8), pose.x);
    // Weight belongs to the current motion, so near 1 the second evaluation is skipped. An
    // armRaise going from 0.1 to 2.7 at weight 0.25 gives 0.1 + 2.6 * 0.25 = 0.75.
    if (pose.w < 0.999f) {
        const Limbs b = MotionLimbs(static_cast<BodyMotion>(motions / 8), pose.y);
        const float w = pose.w;
        auto mix = [w](auto from, auto to) { return from + (to - from) * w; };
        a.legSwing = mix(b.legSwing, a.legSwing);
        a.legSpread = mix(b.legSpread, a.legSpread);
        a.armSwing = mix(b.armSwing, a.armSwing);
        a.armRaise = mix(b.armRaise, a.armRaise);
        a.bob = mix(b.bob, a.bob);
        a.lean = mix(b.lean, a.lean);
        a.turn = mix(b.turn, a.turn);
        a.tumble = mix(b.tumble, a.tumble);
    }
    j.legs = glm::vec4(CosSin(a.legSwing.x), CosSin(a.legSwing.y));
    j.arms = glm::vec4(CosSin(a.armSwing.x), CosSin(a.armSwing.y));
    j.spread = glm::vec4(CosSin(a.legSpread), CosSin(a.armRaise));
    j.body = glm::vec4(CosSin(a.lean), CosSin(a.turn));
    j.tumble = glm::vec4(CosSin(a.tumble), a.bob, 0.0f);
    return j;
}

}  // namespace platform
