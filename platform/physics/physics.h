// Physics: colliders, rigid bodies, contacts and queries. The one header game code includes; everything
// behind it (physics_world.h) could be replaced by a library backend that keeps these promises.
//
// Contents: LayerMask (layer_mask.h) · BoxCollider, SphereCollider, CapsuleCollider (collider.h and one
// header each) · Rigidbody (rigidbody.h) · NavMeshAgent (nav_mesh_agent.h, an on/off flag only) · RaycastHit,
// Collision · Physics (queries and gravity).
//
// Promises, each pinned by a test in tests/platform/physics/:
// - Shapes are checked as world-space axis-aligned boxes: the box around the shape as it is placed,
//   rotated and scaled (a box turned 90 degrees about z swaps its x and y extents).
// - Each fixed step, after every FixedUpdate: (1) bodies integrate and are pushed out of solids (see
//   rigidbody.h); (2) overlaps are found (each collider on a body looks along z at the boxes near it;
//   pairs with no rigid body on either side are never looked at); (3) the contacts found are delivered;
//   then routines waiting for the fixed step run. Contacts are collected as handles during (1)-(2) and
//   delivered only after.
// - Triggers: a pair of colliders overlapping with volume, at least one a trigger, at least one with an
//   attached body, not both on the same body. OnTriggerEnter in the step the overlap begins,
//   OnTriggerStay in every later step it lasts, OnTriggerExit in the first step it has ended.
// - Solids: a pair of solid colliders that touch, at least one on a non-kinematic body, not both on one
//   body. OnCollisionEnter, with a Collision record, in the step the touch begins.
// - Each callback goes to the collider's object and, when its attached body sits on another object,
//   to that object too; the other side gets the same with the roles swapped. Only enabled components
//   of active objects whose type overrides the callback are called (ComponentType::unusedCallbacks).
// - A collider that is switched off, whose object is deactivated, or which is destroyed ends its
//   contacts with OnTriggerExit at once (to whoever is still active). An object destroyed by a callback
//   is not called again in the same delivery, and the next step treats it as gone.
// - A step costs what moved or changed and what is on a body, not what stands: colliders' settings
//   and objects' layers change through setters that tell the world (collider.h, GameObject::SetLayer).
// - Queries look at the colliders on the layers of the mask as their transforms and settings stand at
//   the call. Layer changes are seen from the next step. Query cost grows with the colliders on the asked
//   layers: give query targets (platforms) a layer of their own.
// - On a scene change the world forgets the old scene's colliders and bodies without callbacks.
#pragma once

#include <glm/glm.hpp>
#include <limits>
#include <vector>

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/nav_mesh_agent.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace platform {

class GameObject;
class Transform;

enum class QueryTriggerInteraction { Collide, Ignore };

// One collider a cast met. Pointers are valid for the duration of the call that reads them.
struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};   // where the swept box first touches it (the middle of the overlap if at start)
    glm::vec3 normal{0.0f};  // the face it was met on (against the cast direction if overlapping at start)
    float distance = 0.0f;   // how far the box travelled; 0 for shapes overlapping where the cast starts

    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

// What OnCollisionEnter is told: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // its attached body, if any
    glm::vec3 point{0.0f};             // the middle of the two boxes' overlap
    glm::vec3 normal{0.0f};            // unit axis from the other collider toward this one
    glm::vec3 relativeVelocity{0.0f};  // the other's velocity minus this one's, as they met

    GameObject* gameObject() const;
    Transform* transform() const;
};

class Physics {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& gravity);

    // Sweeps the unrotated box (center, halfExtents) along `direction` up to maxDistance (Infinity: no
    // limit) and returns every collider on the mask's layers it touches, nearest first; those it
    // overlaps at the start come first, at distance 0. A zero direction finds only those.
    static std::vector<RaycastHit> BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                              const glm::vec3& direction, float maxDistance = Infinity,
                                              LayerMask layerMask = LayerMask::Everything,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    // The same into `hits` (cleared first), which keeps its capacity: no allocation once warm.
    static void BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                           float maxDistance, LayerMask layerMask, std::vector<RaycastHit>& hits,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

    // Every collider on the mask's layers whose box shares volume with the box (center, halfExtents).
    static std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                             LayerMask layerMask = LayerMask::Everything,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    static void OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, LayerMask layerMask,
                           std::vector<Collider*>& found,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
};

}  // namespace platform
