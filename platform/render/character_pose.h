// How a character is posed: the four numbers per instance an Animator's pose packs into (the phase of
// the motion shown, the phase of the motion faded from, both motions in one value, motion + 8 *
// faded-from motion, and the fade's weight; kNoPose, a negative motion, leaves a mesh as it was built),
// and the joints the vertex shader bends the humanoid by, worked out from them once per character.
//
// Contract:
// - PoseJoints(pose) gives each joint's angle as its cosine and sine: the legs' and arms' swings (left,
//   right; + swings the foot or hand back) about the hip and the shoulders, the legs' spread and the
//   arms' raise (out and up), the upper body's lean (+ forward) and turn about the hip, the tumble
//   about the body's middle, and the bob. A fade mixes the angles of the two motions before the cosines
//   are taken. kNoPose gives the joints of the built shape (every angle 0, no bob).
// - The shader applies them per vertex by body part (mesh.h's HumanoidPart); nothing per vertex needs
//   a sine, so a crowd costs the vertex stage a few multiplications a vertex.
#pragma once

#include <glm/glm.hpp>

#include "platform/anim/body_motion.h"

namespace platform {

inline constexpr glm::vec4 kNoPose{0.0f, 0.0f, -1.0f, 0.0f};

inline glm::vec4 PackPose(const AnimPose& p) {
    return {p.phase, p.fromPhase, static_cast<float>(p.motion) + 8.0f * static_cast<float>(p.fromMotion), p.weight};
}

// The angles of one motion at one phase, in radians (bob in units).
struct Limbs {
    glm::vec2 legSwing{0.0f};  // left, right
    float legSpread = 0.0f;
    glm::vec2 armSwing{0.0f};  // left, right
    float armRaise = 0.0f;
    float bob = 0.0f;
    float lean = 0.0f;
    float turn = 0.0f;
    float tumble = 0.0f;
};

// Cosine and sine pairs, laid out as the vertex shader reads them (five vec4 attributes).
struct PoseJointData {
    glm::vec4 legs{1.0f, 0.0f, 1.0f, 0.0f};    // left swing (cos, sin), right swing (cos, sin)
    glm::vec4 arms{1.0f, 0.0f, 1.0f, 0.0f};    // left swing, right swing
    glm::vec4 spread{1.0f, 0.0f, 1.0f, 0.0f};  // legs' spread, arms' raise
    glm::vec4 body{1.0f, 0.0f, 1.0f, 0.0f};    // lean, turn
    glm::vec4 tumble{1.0f, 0.0f, 0.0f, 0.0f};  // tumble (cos, sin), bob, unused
};

Limbs MotionLimbs(BodyMotion motion, float phase);
PoseJointData PoseJoints(const glm::vec4& packedPose);

}  // namespace platform
