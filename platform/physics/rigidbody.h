// Rigidbody: makes an object (and the colliders on it and below it) a body of the physics world.
//
// Contract:
// - A body takes part while it is enabled and its object is active. Every collider on its object or
//   below, up to the next Rigidbody down, is attached to it (Collider::attachedRigidbody); the
//   attached colliders move with the body and are its shape.
// - Kinematic bodies are moved by code through their transform and are never pushed; they still make
//   trigger contacts. Other bodies integrate each fixed step: gravity (when useGravity), the forces
//   added since the last step, then velocity; frozen axes keep their position and rotation. Their solid
//   colliders are then pushed out of the solid colliders of static and kinematic objects along the
//   axis of least overlap, losing the velocity into the surface, so they land, rest and slide off edges.
//   Bodies do not push each other.
// - AddForce: Force and Acceleration act over the next step; Impulse and VelocityChange change the
//   velocity at once. Forces on a kinematic body are ignored.
// - Scene files: {"type": "Rigidbody", "mass": 1, "useGravity": true, "isKinematic": false,
//   "constraints": 0}; constraints is the number of the flags below (126 freezes everything).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "platform/scene/component.h"

namespace platform {

class PhysicsWorld;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = ((1u << 1) | (1u << 2) | (1u << 3)) | ((1u << 4) | (1u << 5) | (1u << 6)),
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flags)) != 0;
}

class Rigidbody final : public Component {
public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};  // radians a second about the world axes

    ~Rigidbody() override;

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("mass", mass);
        v.Field("useGravity", useGravity);
        v.Field("isKinematic", isKinematic);
        v.Field("constraints", constraints);
    }

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    int slot_ = -1;
    glm::vec3 pendingAcceleration_{0.0f};  // from Force and Acceleration, spent by the next step
    glm::vec3 impactVelocity_{0.0f};       // the velocity of the latest step before contacts took some
};

}  // namespace platform
