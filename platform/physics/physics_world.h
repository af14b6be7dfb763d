// PhysicsWorld: the engine's own physics backend behind physics.h. The components register here; the
// engine runs Step once per fixed step (see engine_link.h); the Physics queries read it.
//
// Inside, per collider a proxy: its world box, its attached body and its layer. Per step:
//   refresh   the boxes of the colliders whose transforms turned stale since the last step (each such
//             transform lists itself, see Transform::Watch) and of those whose settings changed, made
//             again only when the transform's change count or the settings differ from those the box
//             was made with (pose.h); every proxy's settings, layer and trigger flag are compared, but no
//             unmoved transform is read; colliders under objects waiting to be destroyed (the engine's
//             list) are removed
//   order     proxies kept sorted by the low z of their box (insertion sort: the order barely changes);
//             only the entries of proxies whose box, body or trigger changed are rewritten
//   bodies    non-kinematic bodies integrate and are pushed out of solids found through the order
//   sweep     one pass along z with two active lists (bodies, others): only pairs with a body are tested
//   contacts  the pairs, sorted by key, merged with last step's: enter, stay, exit; collision enters
//   deliver   the events, as handles, resolved one by one when their turn comes
// Steady steps allocate nothing: every list keeps its capacity.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics.h"

namespace platform {

class Scene;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    // One fixed step of `dt` seconds, contacts delivered at its end.
    void Step(float dt);
    // Drops the colliders and bodies of `scene` (every one when null) with no callbacks.
    void Forget(const Scene* scene);

    // --- queries (see Physics in physics.h) ---
    void BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                    float maxDistance, LayerMask mask, QueryTriggerInteraction triggers, std::vector<RaycastHit>& hits);
    void OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, LayerMask mask,
                    QueryTriggerInteraction triggers, std::vector<Collider*>& found);

    // --- the components' side ---
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Drop(Collider& collider);  // leaves with no callbacks
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    Rigidbody* AttachedBody(const Collider& collider);

    // --- introspection for tests and benchmarks ---
    size_t colliderCount() const { return proxies_.size() - freeSlots_.size(); }
    size_t bodyCount() const { return bodies_.size(); }
    size_t triggerContactCount() const { return contacts_.size(); }

private:
    // One line of what the order, the sweep and the bodies read, one of what the refresh reads, then
    // the rest: a step reads the first two lines of every proxy front to back and little else.
    struct alignas(64) Proxy {
        Collider* collider = nullptr;  // null: a free slot
        Rigidbody* body = nullptr;
        glm::vec3 min{0.0f}, max{0.0f};
        uint32_t id = 0;  // the order its collider joined this world in: half of a pair key
        uint32_t generation = 0;
        int order = -1;  // its entry's index in order_; -1 while it has none (new, or free)
        int nextInBody = -1;
        bool trigger = false;
        bool bodyDirty = true;
        bool behind = false;  // box, body or trigger changed since its entry was written: listed in behind_

        GameObject* object = nullptr;  // the collider's, kept here so the refresh can fetch ahead
        Transform* transform = nullptr;
        const Transform* parent = nullptr;  // the transform's parent when the box was made
        uint64_t pose = 0;                  // the transform's change count when the box was made; 0: never
        Collider::Shape shape;              // the collider's settings when the box was made
        int layer = 0;
        bool doomed = false;  // this step: its collider or an object above it goes at the frame's end

        uint64_t chain = 0;  // which transforms the body was looked up through
        int layerSlot = -1;
    };
    // A proxy's place in the order, with a copy of what the sweep tests, so the sweep reads the order
    // and its open lists front to back and fetches a proxy only for a pair that meets. Entries are
    // rewritten only for the proxies listed behind; a freed proxy's entry is marked with slot -1.
    struct Entry {
        glm::vec3 min, max;  // min.z is the order's key
        Rigidbody* body;
        int slot;
        uint32_t generation;
        uint32_t id;
        bool trigger;
    };
    // A box still open in the sweep: its entry's index.
    struct Open {
        float maxZ;
        int entry;
    };
    struct BodySlot {
        Rigidbody* body;
        int firstCollider;
    };
    struct Pair {
        uint64_t key;
        int a, b;  // slots; a has the lower id
    };
    // One collider of a contact: its handle, and its proxy as the contact began. While that proxy
    // still has the same generation, the collider is alive and in it, so delivery can read the proxy
    // (fetched ahead, in one array) instead of looking the handle up; otherwise it looks it up.
    struct Side {
        ObjectHandle handle;
        int slot;
        uint32_t generation;
    };
    struct Contact {
        uint64_t key;
        Side a, b;
    };
    enum class EventKind : uint8_t { Enter, Stay, Exit, Collision };
    struct Event {
        EventKind kind;
        Side a, b;
        int touch = -1;  // collisions: the index of its Touch in touches_
    };
    // Where and how a collision's two colliders met, as seen by a; kept apart to keep events small.
    struct Touch {
        glm::vec3 point{0.0f}, normal{0.0f}, relativeVelocity{0.0f};
    };

    // refresh
    void UpdateBounds(int slot);  // also sets gone_
    void MarkDoomed();            // doomed_: the slots under the engine's pending destroys, in slot order
    void RefreshMoved();          // the boxes of the colliders on transforms that turned stale
public:
    // Once a frame: a list of moved transforms that no step has read for long is dropped, and the next
    // step refreshes every box instead.
    void KeepMovedBounded();
    // Room in the step's lists for a level's play (colliders coming and going, contacts), made when a
    // scene has loaded.
    void ReserveForPlay();

private:
    Rigidbody* ResolveBody(const Collider& collider) const;
    void MoveLayer(int slot, int layer);
    void RemoveSlot(int slot, bool notify);
    void FreeSlot(int slot);
    void SetBody(int slot, Rigidbody* body);
    void Behind(int slot);
    // order and bodies
    void SortOrder();
    bool Integrate(BodySlot& body, float dt);  // true when it moved
    // sweep and contacts
    void Sweep();
    void TestPair(const Entry& first, const Entry& second);
    void MergeTriggers();
    void MergeCollisions();
    // delivery
    void Deliver();
    void DeliverOne(const Event& event);
    Side SideOf(int slot) const;
    Proxy* ProxyOf(const Side& side);  // null once the proxy is not the side's any more
    void Tell(const Side& self, const Side& other, const Event& event, bool asA);

    std::vector<Proxy> proxies_;
    std::vector<int> freeSlots_;
    // Pair keys, and so the order of a step's contact events, follow the order colliders joined in, not
    // their handles: handle slots are reused across scenes, so a run would order its contacts
    // differently after other runs in the same process than alone.
    uint32_t nextId_ = 0;
    std::vector<int> layers_[32];
    std::vector<Entry> order_;
    std::vector<Entry> added_;
    std::vector<int> behind_;
    size_t deadEntries_ = 0;
    std::vector<int> doomed_;
    std::vector<BodySlot> bodies_;
    std::vector<Open> activeBodies_, activeOthers_;
    std::vector<Pair> triggerPairs_, collisionPairs_;
    std::vector<Contact> contacts_, nextContacts_;
    std::vector<Contact> collisionContacts_, nextCollisionContacts_;
    std::vector<Event> events_;
    std::vector<Touch> touches_;
    std::vector<Collider*> scratch_;
    // Transforms of colliders that turned stale since the last step (Transform::Watch), and the list the
    // step works through (swapped with it). Past a bound (nothing steps while things keep moving, as
    // when paused) the list is dropped and the next step looks at every proxy.
    std::vector<ObjectHandle> moved_, moving_;
    bool refreshAll_ = true;
    float longestSolidZ_ = 0.0f;
    bool gone_ = false;  // set by UpdateBounds: the object or an ancestor awaits destruction
    bool stepping_ = false;
    bool delivering_ = false;
};

}  // namespace platform
