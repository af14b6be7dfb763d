// BodyMotion and AnimPose: what an animation state shows on a character, in the small form the drawing
// reads. Characters are posed in the vertex shader from these few numbers, so a crowd of any size is
// one draw call and the CPU never touches a vertex.
//
// Contract:
// - BodyMotion names a built-in motion of the humanoid mesh: a slow breathe, a walk, a run, a dance
//   with the arms up, a tumbling fall with the arms up. Controller files name them ("motion": "Run").
// - AnimPose is the pose an Animator shows at its last update: its motion and the phase inside one
//   cycle of it (0..1; a looping state wraps, a state that does not loop stops at 1), and, while a
//   transition fades, the motion faded from with its phase and the weight of the new one (1: done).
#pragma once

#include <cstdint>

#include "platform/core/enum_names.h"

namespace platform {

enum class BodyMotion : uint8_t { Idle = 0, Walk = 1, Run = 2, Dance = 3, Fall = 4 };

template <>
struct EnumNames<BodyMotion> {
    static constexpr EnumName<BodyMotion> values[] = {{BodyMotion::Idle, "Idle"},
                                                      {BodyMotion::Walk, "Walk"},
                                                      {BodyMotion::Run, "Run"},
                                                      {BodyMotion::Dance, "Dance"},
                                                      {BodyMotion::Fall, "Fall"}};
};

struct AnimPose {
    BodyMotion motion = BodyMotion::Idle;
    float phase = 0.0f;
    BodyMotion fromMotion = BodyMotion::Idle;
    float fromPhase = 0.0f;
    float weight = 1.0f;
};

}  // namespace platform
