// The world frame of a transform, read for physics: the one place physics reads world poses.
//
// Contract: `axes` holds the object's local x, y, z axes in world space, each scaled by the object's
// world scale (the lossy scale: exact unless a non-uniformly scaled parent has a rotated child);
// `origin` is its world position. Both come from the transform's world-pose cache. `count` is the
// transform's change count as the frame was read: while PoseCount() still returns it, the frame (and
// every transform above, with their parents) is unchanged, so a box made from it still stands.
// `chain` identifies the transforms above it, so a change of parent anywhere above shows.
// AwaitsDestruction tells whether an object or one of its ancestors is waiting to be destroyed, which
// no change count shows: ask it every time.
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
    uint64_t count = 0;
    uint64_t chain = 0;
};

inline uint64_t MixPointer(uint64_t h, const void* p) {
    h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// The count a frame read now would carry; never 0, so 0 can stand for "never read".
inline uint64_t PoseCount(const Transform& t) { return t.changeCount(); }

inline void ReadWorldFrame(const Transform& t, WorldFrame& out) {
    out.count = t.changeCount();  // brings the cache up to date first
    glm::mat3 axes = glm::mat3_cast(t.rotation());
    const glm::vec3 s = t.lossyScale();
    axes[0] *= s.x;
    axes[1] *= s.y;
    axes[2] *= s.z;
    out.axes = axes;
    out.origin = t.position();
    uint64_t chain = MixPointer(0, &t);
    for (const Transform* a = t.parent(); a; a = a->parent()) chain = MixPointer(chain, a);
    out.chain = chain;
}

// `object`, or the object of `parent` or of any transform above it, waits to be destroyed. The parent
// is passed apart so a caller that keeps it (it cannot change while the count holds) skips a read.
inline bool AwaitsDestruction(const GameObject& object, const Transform* parent) {
    if (object.IsDestroyPending()) return true;
    for (const Transform* a = parent; a; a = a->parent())
        if (a->gameObject()->IsDestroyPending()) return true;
    return false;
}

}  // namespace platform::physics_detail
