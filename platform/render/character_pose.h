// The four numbers per instance from which the humanoid's vertex shader poses a character: the phase
// of the motion shown, the phase of the motion faded from, both motions in one value (motion + 8 *
// faded-from motion) and the fade's weight. kNoPose (a negative motion) leaves a mesh as it was built.
#pragma once

#include <glm/glm.hpp>

#include "platform/anim/body_motion.h"

namespace platform {

inline constexpr glm::vec4 kNoPose{0.0f, 0.0f, -1.0f, 0.0f};

inline glm::vec4 PackPose(const AnimPose& p) {
    return {p.phase, p.fromPhase, static_cast<float>(p.motion) + 8.0f * static_cast<float>(p.fromMotion), p.weight};
}

}  // namespace platform
