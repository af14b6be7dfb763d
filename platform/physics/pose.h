// The world frame of a transform, read for physics.
//
// Until transforms keep a world-pose cache and a change counter, this walks the parent chain on every
// read. Physics asks for it once per collider per step and per query, so this is the one function to
// switch to the cache (and to skip unchanged colliders by their counter) when it lands.
//
// Contract: `axes` holds the object's local x, y, z axes in world space, each scaled by the object's
// world scale (the lossy scale: exact unless a non-uniformly scaled parent has a rotated child);
// `origin` is its world position. `chain` identifies the transforms above it, so a change of parent
// anywhere above shows; `gone` is set when any of them is waiting to be destroyed.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace platform::physics_detail {

struct WorldFrame {
    glm::mat3 axes{1.0f};
    glm::vec3 origin{0.0f};
    uint64_t chain = 0;
    bool gone = false;
};

inline uint64_t MixPointer(uint64_t h, const void* p) {
    h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

inline void ReadWorldFrame(const Transform& t, WorldFrame& out) {
    glm::quat q = t.localRotation();
    glm::vec3 s = t.localScale();
    glm::vec3 o = t.localPosition();
    uint64_t chain = MixPointer(0, &t);
    bool gone = t.gameObject()->IsDestroyPending();
    for (const Transform* a = t.parent(); a; a = a->parent()) {
        const glm::quat& r = a->localRotation();
        o = r * (a->localScale() * o) + a->localPosition();
        q = r * q;
        s = a->localScale() * s;
        chain = MixPointer(chain, a);
        gone = gone || a->gameObject()->IsDestroyPending();
    }
    glm::mat3 axes = glm::mat3_cast(q);
    axes[0] *= s.x;
    axes[1] *= s.y;
    axes[2] *= s.z;
    out.axes = axes;
    out.origin = o;
    out.chain = chain;
    out.gone = gone;
}

}  // namespace platform::physics_detail
