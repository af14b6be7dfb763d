// PhysicsWorld: the engine's own physics backend behind physics.h. The components register here; the
// engine runs Step once per fixed step (see engine_link.h); the Physics queries read it.
//
// Inside, per collider a proxy: its world box, its attached body and its layer. A step's work follows
// what changed and what can touch, never every collider:
//   refresh   the boxes of the colliders whose transforms turned stale since the last step (each such
//             transform lists itself, see Transform::Watch) or whose settings were set (the setters
//             list them), made again only when the transform's change count or the settings differ
//             from those the box was made with (pose.h); layers only after a layer changed anywhere;
//             colliders under objects waiting to be destroyed (the engine's list) are removed
//   index     every box as pieces along z (pieces_, at most two units long, kept sorted: only the
//             pieces of changed boxes move, a few places each), every solid in solids_ by its low z
//   bodies    non-kinematic bodies integrate and are pushed out of solids found through solids_
//   pairs     each collider on a body looks along z at the pieces near its own: colliders without a
//             body are never tested against each other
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
    // The first line holds what delivery and the pair search read, the rest what the refresh and the
    // index read for the colliders that changed.
    struct alignas(64) Proxy {
        Collider* collider = nullptr;  // null: a free slot
        GameObject* object = nullptr;  // the collider's
        Rigidbody* body = nullptr;
        GameObject* bodyObject = nullptr;  // the body's
        uint32_t generation = 0;
        uint32_t id = 0;  // the order its collider joined this world in: half of a pair key
        int piece = -1;   // its first piece's index in pieces_; -1: none (wide, or not placed yet)
        bool trigger = false;
        bool bodyDirty = true;
        bool behind = false;    // box, body or trigger changed since its pieces were written: in behind_
        bool changed = false;   // its settings were set since the last step: in changed_
        bool arriving = false;  // waiting in arriving_ for pieces or a solid entry
        bool doomed = false;    // this step: its collider or an object above it goes at the frame's end

        glm::vec3 min{0.0f}, max{0.0f};
        int pieces = 0;     // how many pieces it has in pieces_
        int wide = -1;      // its index in wide_ while its box is placed apart
        int solid = -1;     // its entry's index in solids_
        int querier = -1;   // its index in queriers_ while it has a body
        int prevInBody = -1, nextInBody = -1;  // the colliders of its body
        Transform* transform = nullptr;
        const Transform* parent = nullptr;  // the transform's parent when the box was made
        uint64_t pose = 0;                  // the transform's change count when the box was made; 0: never
        Collider::Shape shape;              // the collider's settings when the box was made
        int layer = 0;
        uint64_t chain = 0;  // which transforms the body was looked up through
        int layerSlot = -1;
    };
    // A stretch of a box along z, [key, end), with a copy of what a pair test reads, so the pair search
    // reads pieces_ front to back. Boxes are cut into pieces of about a unit, so the pieces that can
    // meet a box start at most the longest piece's length before it (reach_); a pair of boxes is tested
    // only through the piece of the other box that holds the higher of their two low z. A hole (slot
    // -1) is what a box that moved on or left keeps in place until the lists are made over.
    struct Piece {
        glm::vec3 min, max;  // the whole box
        float key, end;      // end: the next piece's key; infinity for the last
        Rigidbody* body;
        int slot;
        uint32_t id;
        bool trigger;
        bool first;  // its proxy's `piece` points here

        float span() const { return (end < max.z ? end : max.z) - key; }
    };
    // A solid's place in solids_, sorted by (low z, id).
    struct Solid {
        float minZ;
        uint32_t id;
        int slot;  // -1: a hole
        uint32_t generation;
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
    void UpdateBounds(int slot);
    void MarkDoomed();            // doomed_: the slots under the engine's pending destroys, in slot order
    void RefreshMoved();          // the boxes of the colliders on transforms that turned stale
    void RefreshChanged();        // the colliders whose settings were set
    void RefreshLayers();         // after a layer changed somewhere
    void ResolveBodies();         // the colliders whose body may have changed
public:
    // Once a frame: a list of moved transforms that no step has read for long is dropped, and the next
    // step refreshes every box instead.
    void KeepMovedBounded();
    // Room in the step's lists for a level's play (colliders coming and going, contacts), made when a
    // scene has loaded.
    void ReserveForPlay();
    // A collider's setter ran (Collider::SettingsChanged).
    void SettingsChanged(Collider& collider);

private:
    Rigidbody* ResolveBody(const Collider& collider) const;
    void MoveLayer(int slot, int layer);
    void RemoveSlot(int slot, bool notify);
    void FreeSlot(int slot);
    void SetBody(int slot, Rigidbody* body);
    void BodyDirty(int slot);
    void Behind(int slot);
    // index
    void UpdateIndex();
    void PlacePieces(int slot);
    bool MovePieces(int slot, int count);  // false when they cannot move in place
    void RemovePieces(int slot);
    void PlaceSolid(int slot);
    void RemoveSolid(int slot);
    void Arrive(int slot);
    void MergeArrivals();
    void ShiftPiece(size_t at, bool right);
    void ShiftSolid(size_t at);
    Piece PieceOf(int slot, int k, int count) const;
    bool Integrate(BodySlot& body, float dt);  // true when it moved
    // pairs and contacts
    void FindPairs();
    void Query(const Piece& self);
    void TestPair(const Piece& first, const Piece& second);
    void SortPairs(std::vector<Pair>& pairs);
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
    std::vector<Piece> pieces_, nextPieces_, incomingPieces_;
    size_t holes_ = 0;    // pieces with slot -1
    float reach_ = 0.0f;  // at least the longest piece's span (it only shrinks when pieces_ is made over)
    std::vector<Solid> solids_, nextSolids_, incomingSolids_;
    size_t solidHoles_ = 0;
    std::vector<int> wide_;      // boxes placed apart from the pieces: not finite, far out or very long
    std::vector<int> queriers_;  // the slots with a body
    std::vector<int> behind_, changed_, arriving_, unresolved_;
    std::vector<int> doomed_;
    uint64_t seenLayerChanges_ = 0;
    std::vector<BodySlot> bodies_;
    std::vector<Pair> triggerPairs_, collisionPairs_, pairScratch_;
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
    // At least the longest solid's z extent (it only shrinks when solids_ is compacted): how far below
    // a body's box a solid that reaches into it can start.
    float longestSolidZ_ = 0.0f;
    bool stepping_ = false;
    bool delivering_ = false;
};

}  // namespace platform
