#include "platform/render/character_pose.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr float kTau = 6.2831853f;

glm::vec2 CosSin(float angle) { return {std::cos(angle), std::sin(angle)}; }

// CosSin for each of a pose's joints, remembering the last angle it was asked and its answer: a motion
// holds several joints at one angle (a run's lean, its arms' raise, the tumble and the spread at 0), and
// a crowd asks for them thousands of times a frame. The same angle gives the same bits either way.
class JointAngles {
public:
    glm::vec2 operator()(int joint, float angle) {
        Kept& k = kept_[joint];
        uint32_t bits;
        std::memcpy(&bits, &angle, sizeof bits);
        if (k.valid && k.bits == bits) return k.cosSin;
        k = {bits, true, CosSin(angle)};
        return k.cosSin;
    }

private:
    struct Kept {
        uint32_t bits = 0;
        bool valid = false;
        glm::vec2 cosSin{1.0f, 0.0f};
    };
    Kept kept_[10];
};

// Left and right, which most motions swing by opposite angles: the cosine is then the same and the sine
// of the opposite. Cosine and sine are exactly even and odd over [-1, 1] (every float there checked), so
// the second costs nothing and gives the bits it would have given.
glm::vec4 Pair(JointAngles& angles, int joint, const glm::vec2& swing) {
    const glm::vec2 left = angles(joint, swing.x);
    if (swing.y == -swing.x && std::signbit(swing.y) != std::signbit(swing.x) && std::abs(swing.x) <= 1.0f)
        return {left, left.x, -left.y};
    return {left, angles(joint + 1, swing.y)};
}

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
    const int motions = static_cast<int>(pose.z + 0.5f);
    Limbs a = MotionLimbs(static_cast<BodyMotion>(motions % 8), pose.x);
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
    thread_local JointAngles angles;
    j.legs = Pair(angles, 0, a.legSwing);
    j.arms = Pair(angles, 2, a.armSwing);
    j.spread = glm::vec4(angles(4, a.legSpread), angles(5, a.armRaise));
    j.body = glm::vec4(angles(6, a.lean), angles(7, a.turn));
    j.tumble = glm::vec4(angles(8, a.tumble), a.bob, 0.0f);
    return j;
}

}  // namespace platform
