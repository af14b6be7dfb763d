// The collider shapes and the body's own operations; the world does the rest.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/engine_link.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/pose.h"

namespace platform {

namespace {
glm::vec3 Abs(const glm::mat3& m, const glm::vec3& v) {
    // |m| v: the half size, on each world axis, of a box with local half size v.
    glm::vec3 out(0.0f);
    // Taking absolute columns stops terms from cancelling, so each axis gets the reach of the
    // box's farthest corner. Half size (1, 1, 1) turned 45 degrees about z gives about (1.41,
    // 1.41, 1); signed terms would give x as 0.
    for (int c = 0; c < 3; ++c) out += glm::abs(m[c]) * v[c];
    return out;
}

// Needed beside range checks because a NaN compares false with everything, so `x < 0` alone would
// let it through.
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

bool Bounds::Intersects(const Bounds& other) const {
    glm::vec3 a0 = min(), a1 = max(), b0 = other.min(), b1 = other.max();
    return a0.x < b1.x && b0.x < a1.x && a0.y < b1.y && b0.y < a1.y && a0.z < b1.z && b0.z < a1.z;
}

// --- Collider ---

// Freed while still taking part (only without an engine to run OnDisable): leave quietly, since the
// other side cannot be handed a collider that is half gone.
Collider::~Collider() {
    if (world_ && proxy_ >= 0) world_->Drop(*this);
}

// The world is looked up afresh at each enable. OnDisable does not clear the pointer itself, so
// other methods also test proxy_ to learn whether the collider takes part.
void Collider::OnEnable() {
    world_ = &CurrentPhysicsWorld();
    world_->Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Collider::SetTrigger(bool trigger) { Set(isTrigger_, trigger); }
void Collider::SetCenter(const glm::vec3& center) { Set(center_, center); }

// Without a slot there is no world entry to refresh: the new value simply stays in its field.
void Collider::SettingsChanged() {
    if (world_ && proxy_ >= 0) world_->SettingsChanged(*this);
}

// Null until the first enable, since only OnEnable here sets the world.
Rigidbody* Collider::attachedRigidbody() const {
    if (world_) return world_->AttachedBody(*this);
    return nullptr;
}

// Reads the pose from the transform on each call instead of asking the world, so it also works for
// a disabled collider.
Bounds Collider::bounds() const {
    physics_detail::WorldFrame frame;
    physics_detail::ReadWorldFrame(*transform(), frame);
    return WorldBounds(frame.axes, frame.origin);
}

Bounds BoxCollider::WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const {
    // The setter accepts negative sizes, hence the abs. With unit axes, origin (10, 0, 0), center
    // (0, 1, 0) and size (2, 4, 6), the box is centred at (10, 1, 0) with extents (1, 2, 3).
    return {origin + axes * center_, Abs(axes, glm::abs(size_) * 0.5f)};
}

bool BoxCollider::Validate(std::string& error) const {
    if (!Finite(size_) || size_.x < 0 || size_.y < 0 || size_.z < 0) {
        error = fmt::format("size must not be negative, got [{}, {}, {}]", size_.x, size_.y, size_.z);
        return false;
    }
    return true;
}

Bounds SphereCollider::WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const {
    // A ball stays a ball under uneven scale by taking the largest: radius 0.5 scaled by (1, 2, 3)
    // reaches 1.5 on every axis.
    float scale = std::max({glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])});
    return {origin + axes * center_, glm::vec3(std::abs(radius_) * scale)};
}

bool SphereCollider::Validate(std::string& error) const {
    if (!std::isfinite(radius_) || radius_ < 0) {
        error = fmt::format("radius must not be negative, got {}", radius_);
        return false;
    }
    return true;
}

Bounds CapsuleCollider::WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const {
    // SetDirection takes any int, and an index outside 0..2 would read past the matrix columns.
    int axis = std::clamp(direction_, 0, 2);
    glm::vec3 along = axes[axis];
    float alongScale = glm::length(along);
    float across = std::max(glm::length(axes[(axis + 1) % 3]), glm::length(axes[(axis + 2) % 3]));
    float r = std::abs(radius_) * across;
    // Distance from the centre to each cap's centre. At unit scale, height 2 and radius 0.5 give
    // 0.5; height 0.6 gives -0.2, raised to 0, which leaves a ball.
    float halfSegment = std::max(std::abs(height_) * 0.5f * alongScale - r, 0.0f);
    // An axis scaled to zero has no direction; dividing by its length would put NaN in the box.
    glm::vec3 dir = alongScale > 0 ? along / alongScale : glm::vec3(0.0f);
    return {origin + axes * center_, glm::abs(dir) * halfSegment + glm::vec3(r)};
}

bool CapsuleCollider::Validate(std::string& error) const {
    // Zero passes for both, and so does a height below twice the radius, which WorldBounds treats
    // as a ball.
    if (!std::isfinite(radius_) || radius_ < 0 || !std::isfinite(height_) || height_ < 0) {
        error = fmt::format("radius and height must not be negative, got {} and {}", radius_, height_);
        return false;
    }
    if (direction_ < 0 || direction_ > 2) {
        error = fmt::format("direction must be 0 (x), 1 (y) or 2 (z), got {}", direction_);
        return false;
    }
    return true;
}

// --- Rigidbody ---

Rigidbody::~Rigidbody() {
    if (world_ && slot_ >= 0) world_->Remove(*this);
}

void Rigidbody::OnEnable() {
    world_ = &CurrentPhysicsWorld();
    world_->Add(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    // One NaN or infinity added to the velocity or the pending acceleration would stay in every
    // later sum.
    if (isKinematic || !Finite(force)) return;
    // Keeps the divisions below defined when the mass is zero, negative or NaN.
    float m = mass > 0 ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force:
            // Force and Acceleration gather in the pending sum, while Impulse and VelocityChange
            // alter velocity at once. With mass 2, a y push of 10 adds 5 to the pending
            // acceleration as Force, or 5 to the velocity as Impulse.
            pendingAcceleration_ += force / m;
            break;
        case ForceMode::Acceleration:
            pendingAcceleration_ += force;
            break;
        case ForceMode::Impulse:
            velocity += force / m;
            break;
        case ForceMode::VelocityChange:
            velocity += force;
            break;
    }
}

bool Rigidbody::Validate(std::string& error) const {
    // Unlike collider sizes, zero is refused here, because forces are divided by mass.
    if (!std::isfinite(mass) || mass <= 0) {
        error = fmt::format("mass must be above 0, got {}", mass);
        return false;
    }
    return true;
}

// --- records ---

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
// Looked up through the collider at each call, so the answer is the body attached now, not a copy
// made at the hit.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
GameObject* Collision::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* Collision::transform() const { return collider ? collider->transform() : nullptr; }

// --- queries ---

glm::vec3 Physics::gravity() {
    PhysicsWorld* world = FindPhysicsWorld();
    // Without a world this reports the default pull instead of failing.
    return world ? world->gravity : glm::vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(const glm::vec3& gravity) { CurrentPhysicsWorld().gravity = gravity; }

std::vector<RaycastHit> Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                            const glm::vec3& direction, float maxDistance, LayerMask layerMask,
                                            QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    BoxCastAll(center, halfExtents, direction, maxDistance, layerMask, hits, triggers);
    return hits;
}

void Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                         float maxDistance, LayerMask layerMask, std::vector<RaycastHit>& hits,
                         QueryTriggerInteraction triggers) {
    // Cleared before the world lookup, so a caller reusing its vector gets no stale hits when
    // there is no world. Clearing keeps the capacity, which spares repeated queries an allocation.
    hits.clear();
    if (PhysicsWorld* world = FindPhysicsWorld())
        world->BoxCastAll(center, halfExtents, direction, maxDistance, layerMask, triggers, hits);
}

std::vector<Collider*> Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, LayerMask layerMask,
                                           QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    OverlapBox(center, halfExtents, layerMask, found, triggers);
    return found;
}

void Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, LayerMask layerMask,
                         std::vector<Collider*>& found, QueryTriggerInteraction triggers) {
    // Emptied first for the same reason as in BoxCastAll: no world means nothing found.
    found.clear();
    if (PhysicsWorld* world = FindPhysicsWorld()) world->OverlapBox(center, halfExtents, layerMask, triggers, found);
}

}  // namespace platform
