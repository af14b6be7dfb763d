// Contents:
//   1. Tolerances and box maths: pair keys, the box sweep
//   2. Construction and teardown
//   3. Registration: colliders, bodies, layers, a scene's leaving
//   4. The step: refresh, the index along z, integration and pushes, pairs, merging with the last step
//   5. Delivery: trigger and collision events, as handles
//   6. Queries: box casts and overlaps

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/physics/pose.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace platform {

// ---------------------------------------------------------------------------------------------------
// Tolerances and box maths

namespace {
// Solids this close count as touching: a body pushed out of a platform rests exactly on its face.
constexpr float kTouch = 1e-3f;
// Pushes per body per step: enough for a floor and a wall at once.
constexpr int kPushPasses = 4;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The callback bits of ComponentType::unusedCallbacks.
constexpr unsigned kTriggerEnterBit = 8, kTriggerStayBit = 16, kTriggerExitBit = 32, kCollisionEnterBit = 64;

// A set bit means the type does not override that callback. A component without type information
// counts as wanting it.
bool Wants(const Component& c, unsigned bit) { return !(c.type() && (c.type()->unusedCallbacks & bit)); }

// The smaller id goes in the high half, so both argument orders give one key: (7, 3) and (3, 7)
// both become 3 << 32 | 7. The merges rely on sorting by this key.
uint64_t PairKey(uint32_t a, uint32_t b) {
    return a < b ? (static_cast<uint64_t>(a) << 32 | b) : (static_cast<uint64_t>(b) << 32 | a);
}
bool Involves(uint64_t key, uint32_t id) {
    return static_cast<uint32_t>(key >> 32) == id || static_cast<uint32_t>(key) == id;
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The object or one of its ancestors is waiting to be destroyed.
bool Gone(const GameObject& object) { return physics_detail::AwaitsDestruction(object, object.transform()->parent()); }

// Null and kinematic bodies count as standing still, whatever velocity a kinematic one holds.
glm::vec3 VelocityOf(const Rigidbody* body) { return body && !body->isKinematic ? body->velocity : glm::vec3(0.0f); }

// Sweeps the box (c, h) along the unit direction d against the box [lo, hi]. Returns false for a miss.
bool SweepBox(const glm::vec3& c, const glm::vec3& h, const glm::vec3& d, float maxDistance, const glm::vec3& lo,
              const glm::vec3& hi, RaycastHit& hit) {
    // Growing the target by the moving box's half size reduces the sweep to a ray from c. A target
    // spanning 5..6 on x and a half size of 1 give 4..7, so a box starting at x 0 and moving along
    // +x meets it after 4.
    glm::vec3 grownLo = lo - h, grownHi = hi + h;
    // Strict on all axes: a box that only touches at the start is left to the sweep below.
    if (c.x > grownLo.x && c.x < grownHi.x && c.y > grownLo.y && c.y < grownHi.y && c.z > grownLo.z &&
        c.z < grownHi.z) {
        glm::vec3 a = glm::max(c - h, lo), b = glm::min(c + h, hi);
        hit.distance = 0.0f;
        hit.point = (a + b) * 0.5f;
        hit.normal = -d;
        return true;
    }
    float enter = -kInf, exit = kInf;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        // Dividing by a component this small would give infinities, or NaN when the distance is 0
        // too, so the axis only decides whether the ray can meet the target at all.
        if (std::abs(d[k]) < 1e-12f) {
            if (c[k] <= grownLo[k] || c[k] >= grownHi[k]) return false;  // beside it, moving parallel
            continue;
        }
        float t1 = (grownLo[k] - c[k]) / d[k], t2 = (grownHi[k] - c[k]) / d[k];
        // Moving in the negative direction reaches the high face first; the swap keeps t1 as the
        // entry.
        if (t1 > t2) std::swap(t1, t2);
        // The last axis to be entered is the face that is hit. On a tie the lower axis keeps it.
        if (t1 > enter) {
            enter = t1;
            axis = k;
        }
        exit = std::min(exit, t2);
    }
    // axis stays -1 when there is no direction to move in; the overlap test above was then the
    // only chance of a hit. An exit at or before 0 means the target lies behind or is just being
    // left.
    if (axis < 0 || exit <= 0.0f) return false;
    enter = std::max(enter, 0.0f);  // touching where it starts
    // enter equal to exit is a graze along an edge or corner, not a hit. A target parked at
    // infinity also ends here or above, since its entry and exit are the same infinity.
    if (enter >= exit || enter > maxDistance) return false;
    glm::vec3 at = c + d * enter;
    glm::vec3 a = glm::max(at - h, lo), b = glm::min(at + h, hi);
    hit.distance = enter;
    hit.point = (a + b) * 0.5f;
    // Puts the point exactly on the face that was met, free of the rounding in at. The other two
    // axes keep the middle of the shared area.
    hit.point[axis] = d[axis] > 0 ? lo[axis] : hi[axis];
    hit.normal = glm::vec3(0.0f);
    hit.normal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and teardown

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world (scenes made outside the engine) must not reach back into it.
    for (Proxy& p : proxies_)
        if (p.collider) {
            p.collider->proxy_ = -1;
            p.collider->world_ = nullptr;
            p.transform->Unwatch();
        }
    for (BodySlot& b : bodies_) {
        b.body->slot_ = -1;
        b.body->world_ = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::Add(Collider& c) {
    if (c.proxy_ >= 0) return;
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<int>(proxies_.size());
        proxies_.emplace_back();
    }
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    uint32_t generation = p.generation;
    p = Proxy{};
    p.generation = generation;
    p.collider = &c;
    p.object = c.gameObject();
    p.transform = c.transform();
    p.id = nextId_++;
    p.trigger = c.isTrigger_;
    p.layer = -1;
    c.proxy_ = slot;
    MoveLayer(slot, c.gameObject()->layer());
    UpdateBounds(slot);
    p.transform->Watch(&moved_);
    SetBody(slot, ResolveBody(c));
    p.bodyDirty = false;
    Arrive(slot);
}

// Has no effect for a collider that has already left or that belongs to another world. Outside a
// step and a delivery, the exit callbacks run before this returns.
void PhysicsWorld::Remove(Collider& c) {
    if (c.world_ != this || c.proxy_ < 0) return;
    RemoveSlot(c.proxy_, true);
    if (!stepping_) Deliver();  // during a delivery this only queues: the running loop takes them
}

// Same as Remove, but its contacts vanish without an exit event.
void PhysicsWorld::Drop(Collider& c) {
    if (c.world_ != this || c.proxy_ < 0) return;
    RemoveSlot(c.proxy_, false);
}

// The exits are queued before the contacts are erased and the slot is freed, as they copy the
// sides from those contacts. Only trigger contacts produce an exit; solid touches are dropped
// silently.
void PhysicsWorld::RemoveSlot(int slot, bool notify) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    const uint32_t id = p.id;
    for (const Contact& c : contacts_)
        if (notify && Involves(c.key, id)) events_.push_back({EventKind::Exit, c.a, c.b});
    std::erase_if(contacts_, [id](const Contact& c) { return Involves(c.key, id); });
    std::erase_if(collisionContacts_, [id](const Contact& c) { return Involves(c.key, id); });
    FreeSlot(slot);
}

void PhysicsWorld::FreeSlot(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    MoveLayer(slot, -1);
    SetBody(slot, nullptr);
    RemovePieces(slot);
    RemoveSolid(slot);
    p.collider->proxy_ = -1;
    p.collider = nullptr;
    p.object = nullptr;
    p.transform->Unwatch();
    p.transform = nullptr;
    p.parent = nullptr;
    p.generation++;
    freeSlots_.push_back(slot);
}

void PhysicsWorld::SettingsChanged(Collider& c) {
    if (c.world_ != this || c.proxy_ < 0) return;
    Proxy& p = proxies_[static_cast<size_t>(c.proxy_)];
    if (p.changed) return;
    p.changed = true;
    changed_.push_back(c.proxy_);
}

// Keeps the body's list of colliders and the list of colliders with a body in step with `body`.
void PhysicsWorld::SetBody(int slot, Rigidbody* body) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.body == body) return;
    if (p.body) {
        int& first = bodies_[static_cast<size_t>(p.body->slot_)].firstCollider;
        if (p.prevInBody >= 0)
            proxies_[static_cast<size_t>(p.prevInBody)].nextInBody = p.nextInBody;
        else
            first = p.nextInBody;
        if (p.nextInBody >= 0) proxies_[static_cast<size_t>(p.nextInBody)].prevInBody = p.prevInBody;
        p.prevInBody = p.nextInBody = -1;
    }
    if (!body && p.querier >= 0) {
        int last = queriers_.back();
        queriers_[static_cast<size_t>(p.querier)] = last;
        proxies_[static_cast<size_t>(last)].querier = p.querier;
        queriers_.pop_back();
        p.querier = -1;
    }
    if (body) {
        int& first = bodies_[static_cast<size_t>(body->slot_)].firstCollider;
        p.nextInBody = first;
        if (first >= 0) proxies_[static_cast<size_t>(first)].prevInBody = slot;
        first = slot;
        if (p.querier < 0) {
            p.querier = static_cast<int>(queriers_.size());
            queriers_.push_back(slot);
        }
    }
    p.body = body;
    p.bodyObject = body ? body->gameObject() : nullptr;
    Behind(slot);
}

void PhysicsWorld::BodyDirty(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.bodyDirty) return;
    p.bodyDirty = true;
    unresolved_.push_back(slot);
}

void PhysicsWorld::Behind(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    // The flag keeps a slot from being listed again before SortOrder has handled it.
    if (p.behind) return;
    p.behind = true;
    behind_.push_back(slot);
}

void PhysicsWorld::MoveLayer(int slot, int layer) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.layerSlot >= 0) {
        // Fills the gap with the last slot of the list, so nothing else moves: taking 4 out of [4,
        // 9, 2] leaves [2, 9]. When the slot is itself the last, it briefly gets its own place
        // back, which is why layerSlot is set to -1 only afterwards.
        std::vector<int>& list = layers_[p.layer];
        int last = list.back();
        list[static_cast<size_t>(p.layerSlot)] = last;
        proxies_[static_cast<size_t>(last)].layerSlot = p.layerSlot;
        list.pop_back();
        p.layerSlot = -1;
    }
    // A number outside 0..31 is remembered but joins no list, so queries miss the collider while
    // the sweep still sees it. FreeSlot passes -1 to take a slot off its list.
    p.layer = layer;
    if (layer >= 0 && layer < 32) {
        p.layerSlot = static_cast<int>(layers_[layer].size());
        layers_[layer].push_back(slot);
    }
}

void PhysicsWorld::Add(Rigidbody& body) {
    if (body.slot_ >= 0) return;
    body.slot_ = static_cast<int>(bodies_.size());
    bodies_.push_back({&body, -1});
    // The colliders below it now belong to it (or to a body between them and it): look again.
    scratch_.clear();
    body.gameObject()->GetComponentsInChildren<Collider>(scratch_, false);
    for (Collider* c : scratch_)
        if (c->world_ == this && c->proxy_ >= 0) BodyDirty(c->proxy_);
}

void PhysicsWorld::Remove(Rigidbody& body) {
    if (body.world_ != this || body.slot_ < 0) return;
    size_t slot = static_cast<size_t>(body.slot_);
    // Its colliders look for a body again (one further up, or none).
    while (bodies_[slot].firstCollider >= 0) {
        int s = bodies_[slot].firstCollider;
        SetBody(s, nullptr);
        BodyDirty(s);
    }
    bodies_[slot] = bodies_.back();
    bodies_[slot].body->slot_ = static_cast<int>(slot);
    bodies_.pop_back();
    body.slot_ = -1;
}

// Climbs from the collider's own object, so the nearest body wins. slot_ >= 0 limits the search to
// bodies registered with a world, which passes over disabled ones.
Rigidbody* PhysicsWorld::ResolveBody(const Collider& collider) const {
    for (const Transform* t = collider.transform(); t; t = t->parent())
        for (const auto& component : t->gameObject()->components())
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->slot_ >= 0) return body;
    return nullptr;
}

// Uses the stored body and searches only when it is marked as out of date. Without a slot there is
// nothing to store, so the search runs on each call.
Rigidbody* PhysicsWorld::AttachedBody(const Collider& collider) {
    if (collider.world_ != this || collider.proxy_ < 0) return ResolveBody(collider);
    Proxy& p = proxies_[static_cast<size_t>(collider.proxy_)];
    if (p.bodyDirty) {
        SetBody(collider.proxy_, ResolveBody(collider));
        p.bodyDirty = false;
    }
    return p.body;
}

void PhysicsWorld::Forget(const Scene* scene) {
    bool any = false;
    for (size_t slot = 0; slot < proxies_.size(); ++slot) {
        Proxy& p = proxies_[slot];
        if (!p.collider || (scene && p.collider->gameObject()->scene() != scene)) continue;
        FreeSlot(static_cast<int>(slot));
        any = true;
    }
    // A contact ends with either side; the other side is not told (its scene is going too, or it
    // never shared one with a scene that is going).
    auto dead = [](const Side& side) {
        auto* c = static_cast<Collider*>(ObjectTable::Resolve(side.handle));
        return !c || c->proxy_ < 0;
    };
    if (any) {
        std::erase_if(contacts_, [&](const Contact& c) { return dead(c.a) || dead(c.b); });
        std::erase_if(collisionContacts_, [&](const Contact& c) { return dead(c.a) || dead(c.b); });
    }
    bool bodiesGone = false;
    for (BodySlot& b : bodies_)
        if (!scene || b.body->gameObject()->scene() == scene) {
            while (b.firstCollider >= 0) {
                int s = b.firstCollider;
                SetBody(s, nullptr);
                BodyDirty(s);
            }
            bodiesGone = true;
        }
    if (bodiesGone) {
        for (BodySlot& b : bodies_)
            if (!scene || b.body->gameObject()->scene() == scene) b.body->slot_ = -1;
        std::erase_if(bodies_, [](const BodySlot& b) { return b.body->slot_ < 0; });
        for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i].body->slot_ = static_cast<int>(i);
    }
    if (any) MergeArrivals();  // drops the holes the scene left
    if (colliderCount() == 0) longestSolidZ_ = 0.0f;
}

// ---------------------------------------------------------------------------------------------------
// The step: refresh

void PhysicsWorld::UpdateBounds(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    const Collider::Shape shape = p.collider->shape();
    // Settings compared bit for bit: a NaN one counts as changed every time, so its box is made again.
    static_assert(sizeof(Collider::Shape) == 7 * sizeof(float), "no padding to compare");
    if (physics_detail::PoseCount(*p.transform) != p.pose || std::memcmp(&shape, &p.shape, sizeof shape) != 0) {
        physics_detail::WorldFrame frame;
        physics_detail::ReadWorldFrame(*p.transform, frame);
        Bounds b = p.collider->WorldBounds(frame.axes, frame.origin);
        glm::vec3 min = b.min(), max = b.max();
        if (!Finite(min) || !Finite(max)) {
            // A broken pose touches nothing and sorts last.
            min = glm::vec3(kInf);
            max = glm::vec3(kInf);
        }
        // Memory compared, as the settings are: a box made again the same (a turn about its own axis,
        // a move there and back) leaves its pieces alone.
        if (std::memcmp(&min, &p.min, sizeof min) != 0 || std::memcmp(&max, &p.max, sizeof max) != 0) {
            p.min = min;
            p.max = max;
            Behind(slot);
        }
        p.pose = frame.count;
        p.shape = shape;
        p.parent = p.transform->parent();
        if (frame.chain != p.chain) {
            p.chain = frame.chain;
            BodyDirty(slot);
        }
    }
}

void PhysicsWorld::MarkDoomed() {
    doomed_.clear();
    const Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    for (ObjectHandle h : engine->pendingDestroys()) {
        Object* target = ObjectTable::Resolve(h);
        if (auto* object = dynamic_cast<GameObject*>(target)) {
            scratch_.clear();
            object->GetComponentsInChildren<Collider>(scratch_, true);
            for (Collider* c : scratch_)
                if (c->world_ == this && c->proxy_ >= 0) doomed_.push_back(c->proxy_);
        } else if (auto* c = dynamic_cast<Collider*>(target); c && c->world_ == this && c->proxy_ >= 0) {
            doomed_.push_back(c->proxy_);
        }
    }
    // In slot order, as a walk of every proxy would find them: their exits are told in that order.
    std::sort(doomed_.begin(), doomed_.end());
    doomed_.erase(std::unique(doomed_.begin(), doomed_.end()), doomed_.end());
    for (int slot : doomed_) proxies_[static_cast<size_t>(slot)].doomed = true;
}

void PhysicsWorld::RefreshMoved() {
    moving_.clear();
    moving_.swap(moved_);
    for (ObjectHandle h : moving_) {
        auto* t = static_cast<Transform*>(ObjectTable::Resolve(h));
        if (!t) continue;
        for (const auto& component : t->gameObject()->components()) {
            auto* c = detail::ComponentAs<Collider>(component.get());
            if (!c || c->world_ != this || c->proxy_ < 0) continue;
            if (!proxies_[static_cast<size_t>(c->proxy_)].doomed) UpdateBounds(c->proxy_);
        }
    }
}

void PhysicsWorld::RefreshChanged() {
    for (size_t i = 0; i < changed_.size(); ++i) {
        const int slot = changed_[i];
        Proxy& p = proxies_[static_cast<size_t>(slot)];
        if (!p.changed) continue;
        p.changed = false;
        if (!p.collider || p.doomed) continue;
        if (p.trigger != p.collider->isTrigger_) {
            p.trigger = p.collider->isTrigger_;
            Behind(slot);
        }
        UpdateBounds(slot);
    }
    changed_.clear();
}

void PhysicsWorld::RefreshLayers() {
    if (GameObject::LayerChanges() == seenLayerChanges_) return;
    seenLayerChanges_ = GameObject::LayerChanges();
    for (size_t i = 0; i < proxies_.size(); ++i) {
        const Proxy& p = proxies_[i];
        if (p.collider && !p.doomed && p.object->layer() != p.layer) MoveLayer(static_cast<int>(i), p.object->layer());
    }
}

void PhysicsWorld::ResolveBodies() {
    for (size_t i = 0; i < unresolved_.size(); ++i) {
        const int slot = unresolved_[i];
        Proxy& p = proxies_[static_cast<size_t>(slot)];
        if (!p.collider || p.doomed || !p.bodyDirty) continue;
        SetBody(slot, ResolveBody(*p.collider));
        p.bodyDirty = false;
    }
    unresolved_.clear();
}

void PhysicsWorld::ReserveForPlay() {
    auto room = [](auto& list, size_t more) {
        if (list.capacity() < list.size() + more) list.reserve(list.size() + more);
    };
    const size_t n = proxies_.size() + 1024;
    room(proxies_, 1024);
    room(freeSlots_, n);
    room(moved_, 2 * n);
    room(moving_, 2 * n);
    // The piece lists are made over on arrivals: each needs room for all of them.
    const size_t pieces = pieces_.size() + 4096;
    room(pieces_, 4096);
    room(nextPieces_, pieces);
    room(incomingPieces_, 4096);
    const size_t solids = solids_.size() + 1024;
    room(solids_, 1024);
    room(nextSolids_, solids);
    room(incomingSolids_, 1024);
    room(wide_, 256);
    room(queriers_, 1024);
    room(behind_, n);
    room(changed_, n);
    room(arriving_, n);
    room(unresolved_, n);
    room(doomed_, 1024);
    for (auto& list : layers_) room(list, 256);
    room(triggerPairs_, 4096);
    room(pairScratch_, 4096);
    room(collisionPairs_, 1024);
    room(contacts_, 4096);
    room(nextContacts_, 4096);
    room(collisionContacts_, 1024);
    room(nextCollisionContacts_, 1024);
    room(events_, 8192);
    room(touches_, 1024);
    room(bodies_, 256);
    room(scratch_, 256);
}

void PhysicsWorld::KeepMovedBounded() {
    if (moved_.size() <= 2 * proxies_.size() + 1024) return;
    moved_.clear();
    refreshAll_ = true;
}

void PhysicsWorld::Step(float dt) {
    if (stepping_ || delivering_) return;  // a callback cannot run a step inside a step
    stepping_ = true;

    // refresh: boxes, layers, bodies; what was destroyed since the last step leaves now
    MarkDoomed();
    // The boxes of what moved; every box after a bound was passed (or on the first step).
    if (refreshAll_) {
        moved_.clear();
        for (size_t i = 0; i < proxies_.size(); ++i)
            if (proxies_[i].collider && !proxies_[i].doomed) UpdateBounds(static_cast<int>(i));
        refreshAll_ = false;
    } else {
        RefreshMoved();
    }
    RefreshChanged();
    RefreshLayers();
    ResolveBodies();
    for (int slot : doomed_) {
        proxies_[static_cast<size_t>(slot)].doomed = false;
        RemoveSlot(slot, true);
    }

    UpdateIndex();
    bool moved = false;
    for (BodySlot& b : bodies_) moved = Integrate(b, dt) || moved;
    if (moved) UpdateIndex();

    FindPairs();
    MergeTriggers();
    MergeCollisions();
    stepping_ = false;
    Deliver();
}

// ---------------------------------------------------------------------------------------------------
// The step: the index along z

namespace {
// Boxes are cut along z into pieces of kPiece, the last between half and one and a half of that, so
// every piece that can meet a box starts at most the longest piece's length (reach_) below the box.
constexpr float kPiece = 1.0f;
// Boxes beyond this in z (where rounding nears a piece's length), or longer than this many pieces, are
// kept apart and looked at by every query.
constexpr float kFar = 1.0e6f;
constexpr float kMostPieces = 4096.0f;

// How many pieces a box from minZ to maxZ is cut into: `current` while it still fits (a box turning
// about y keeps changing its length, not its pieces); 0 for a box kept apart.
int PieceCount(float minZ, float maxZ, int current) {
    const float length = maxZ - minZ;
    if (!(minZ >= -kFar && maxZ <= kFar && length <= kMostPieces * kPiece)) return 0;  // NaN fails too
    auto fits = [&](int n) {
        const float last = length - static_cast<float>(n - 1) * kPiece;
        return n >= 1 && last >= 0.0f && last <= 1.5f * kPiece;
    };
    if (fits(current)) return current;
    return std::max(1, static_cast<int>(std::lround(length / kPiece)));
}
}  // namespace

PhysicsWorld::Piece PhysicsWorld::PieceOf(int slot, int k, int count) const {
    const Proxy& p = proxies_[static_cast<size_t>(slot)];
    Piece piece;
    piece.min = p.min;
    piece.max = p.max;
    piece.key = k == 0 ? p.min.z : p.min.z + static_cast<float>(k) * kPiece;
    piece.end = k + 1 == count ? kInf : p.min.z + static_cast<float>(k + 1) * kPiece;
    piece.body = p.body;
    piece.slot = slot;
    piece.id = p.id;
    piece.trigger = p.trigger;
    piece.first = k == 0;
    return piece;
}

void PhysicsWorld::Arrive(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.arriving) return;
    p.arriving = true;
    arriving_.push_back(slot);
}

void PhysicsWorld::UpdateIndex() {
    for (size_t i = 0; i < behind_.size(); ++i) {
        const int slot = behind_[i];
        Proxy& p = proxies_[static_cast<size_t>(slot)];
        if (!p.behind) continue;
        p.behind = false;
        if (!p.collider) continue;
        PlacePieces(slot);
        PlaceSolid(slot);
    }
    behind_.clear();
    // Arrivals, and holes once they are a quarter of a list, make the lists over in one pass.
    if (!arriving_.empty() || holes_ > pieces_.size() / 4 + 256 || solidHoles_ > solids_.size() / 4 + 64)
        MergeArrivals();
}

// Moves a collider's pieces in place when it keeps their number; otherwise it leaves them and
// arrives again. A box that stays apart stays in wide_.
void PhysicsWorld::PlacePieces(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.arriving && p.piece < 0 && p.wide < 0) return;  // placed when it arrives
    const int count = PieceCount(p.min.z, p.max.z, p.pieces);
    if (p.wide >= 0) {
        if (count == 0) return;  // read from its proxy
        int last = wide_.back();
        wide_[static_cast<size_t>(p.wide)] = last;
        proxies_[static_cast<size_t>(last)].wide = p.wide;
        wide_.pop_back();
        p.wide = -1;
        Arrive(slot);
        return;
    }
    if (p.piece >= 0 && count == p.pieces && MovePieces(slot, count)) return;
    RemovePieces(slot);
    if (count == 0) {
        p.wide = static_cast<int>(wide_.size());
        wide_.push_back(slot);
    } else {
        Arrive(slot);
    }
}

bool PhysicsWorld::MovePieces(int slot, int count) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (count == 1) {  // most boxes
        const size_t i = static_cast<size_t>(p.piece);
        const bool right = p.min.z >= pieces_[i].key;
        pieces_[i] = PieceOf(slot, 0, 1);
        reach_ = std::max(reach_, pieces_[i].span());
        ShiftPiece(i, right);
        return true;
    }
    // A collider's pieces lie in order from its first on (their keys rise a whole piece at a time).
    int at[4];
    if (count > 4) return false;  // long colliders seldom move: leave and arrive again
    const float lastKey = pieces_[static_cast<size_t>(p.piece)].max.z;
    int found = 0;
    for (size_t i = static_cast<size_t>(p.piece); found < count && i < pieces_.size() && pieces_[i].key <= lastKey; ++i)
        if (pieces_[i].slot == slot) at[found++] = static_cast<int>(i);
    if (found != count) return false;
    const float oldKey = pieces_[static_cast<size_t>(at[0])].key;
    const bool right = p.min.z >= oldKey;
    for (int k = 0; k < count; ++k) {
        const Piece next = PieceOf(slot, k, count);
        if ((next.key >= pieces_[static_cast<size_t>(at[k])].key) != right &&
            next.key != pieces_[static_cast<size_t>(at[k])].key)
            return false;  // rounding turned one piece the other way: not worth the care
    }
    // Rising keys move right, the last piece first, so each moves through pieces already in order;
    // falling ones left, the first piece first.
    for (int n = 0; n < count; ++n) {
        const int k = right ? count - 1 - n : n;
        const size_t i = static_cast<size_t>(at[k]);
        pieces_[i] = PieceOf(slot, k, count);
        reach_ = std::max(reach_, pieces_[i].span());
        ShiftPiece(i, right);
    }
    return true;
}

void PhysicsWorld::ShiftPiece(size_t i, bool right) {
    const Piece moving = pieces_[i];
    auto place = [this](size_t at) {
        const Piece& piece = pieces_[at];
        if (piece.first && piece.slot >= 0) proxies_[static_cast<size_t>(piece.slot)].piece = static_cast<int>(at);
    };
    if (right) {
        while (i + 1 < pieces_.size() && pieces_[i + 1].key < moving.key) {
            pieces_[i] = pieces_[i + 1];
            place(i);
            ++i;
        }
    } else {
        while (i > 0 && pieces_[i - 1].key > moving.key) {
            pieces_[i] = pieces_[i - 1];
            place(i);
            --i;
        }
    }
    pieces_[i] = moving;
    place(i);
}

void PhysicsWorld::RemovePieces(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.wide >= 0) {
        int last = wide_.back();
        wide_[static_cast<size_t>(p.wide)] = last;
        proxies_[static_cast<size_t>(last)].wide = p.wide;
        wide_.pop_back();
        p.wide = -1;
    }
    if (p.piece < 0) return;
    const float lastKey = pieces_[static_cast<size_t>(p.piece)].max.z;
    int found = 0;
    for (size_t i = static_cast<size_t>(p.piece); found < p.pieces && i < pieces_.size() && pieces_[i].key <= lastKey;
         ++i)
        if (pieces_[i].slot == slot) {
            pieces_[i].slot = -1;
            pieces_[i].first = false;
            ++found;
        }
    holes_ += static_cast<size_t>(found);
    p.piece = -1;
    p.pieces = 0;
}

void PhysicsWorld::PlaceSolid(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.trigger) {
        RemoveSolid(slot);
        return;
    }
    longestSolidZ_ = std::max(longestSolidZ_, p.max.z - p.min.z);  // a NaN extent leaves it
    if (p.solid < 0) {
        Arrive(slot);
        return;
    }
    solids_[static_cast<size_t>(p.solid)].minZ = p.min.z;
    ShiftSolid(static_cast<size_t>(p.solid));
}

void PhysicsWorld::ShiftSolid(size_t i) {
    const Solid moving = solids_[i];
    auto before = [](const Solid& a, const Solid& b) { return a.minZ < b.minZ || (a.minZ == b.minZ && a.id < b.id); };
    auto place = [this](size_t at) {
        if (solids_[at].slot >= 0) proxies_[static_cast<size_t>(solids_[at].slot)].solid = static_cast<int>(at);
    };
    while (i + 1 < solids_.size() && before(solids_[i + 1], moving)) {
        solids_[i] = solids_[i + 1];
        place(i);
        ++i;
    }
    while (i > 0 && before(moving, solids_[i - 1])) {
        solids_[i] = solids_[i - 1];
        place(i);
        --i;
    }
    solids_[i] = moving;
    place(i);
}

void PhysicsWorld::RemoveSolid(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.solid < 0) return;
    solids_[static_cast<size_t>(p.solid)].slot = -1;
    ++solidHoles_;
    p.solid = -1;
}

// The arrivals' pieces and solid entries, sorted, merged with the lists in one pass that also drops
// the holes: a level coming in costs one pass, not one per collider.
void PhysicsWorld::MergeArrivals() {
    incomingPieces_.clear();
    incomingSolids_.clear();
    for (int slot : arriving_) {
        Proxy& p = proxies_[static_cast<size_t>(slot)];
        if (!p.arriving) continue;
        p.arriving = false;
        if (!p.collider) continue;
        if (p.piece < 0 && p.wide < 0) {
            const int count = PieceCount(p.min.z, p.max.z, 0);
            if (count == 0) {
                p.wide = static_cast<int>(wide_.size());
                wide_.push_back(slot);
            } else {
                for (int k = 0; k < count; ++k) incomingPieces_.push_back(PieceOf(slot, k, count));
                p.pieces = count;
            }
        }
        if (!p.trigger && p.solid < 0) {
            incomingSolids_.push_back({p.min.z, p.id, slot, p.generation});
            longestSolidZ_ = std::max(longestSolidZ_, p.max.z - p.min.z);
        }
    }
    arriving_.clear();

    std::sort(incomingPieces_.begin(), incomingPieces_.end(),
              [](const Piece& a, const Piece& b) { return a.key < b.key; });
    nextPieces_.clear();
    size_t j = 0;
    for (const Piece& piece : pieces_) {
        if (piece.slot < 0) continue;
        while (j < incomingPieces_.size() && incomingPieces_[j].key < piece.key) nextPieces_.push_back(incomingPieces_[j++]);
        nextPieces_.push_back(piece);
    }
    while (j < incomingPieces_.size()) nextPieces_.push_back(incomingPieces_[j++]);
    pieces_.swap(nextPieces_);
    holes_ = 0;
    reach_ = 0.0f;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (pieces_[i].first) proxies_[static_cast<size_t>(pieces_[i].slot)].piece = static_cast<int>(i);
        reach_ = std::max(reach_, pieces_[i].span());
    }

    auto before = [](const Solid& a, const Solid& b) { return a.minZ < b.minZ || (a.minZ == b.minZ && a.id < b.id); };
    std::sort(incomingSolids_.begin(), incomingSolids_.end(), before);
    nextSolids_.clear();
    j = 0;
    // The longest solid is worked out again over what stays.
    float longest = 0.0f;
    for (const Solid& solid : solids_) {
        if (solid.slot < 0) continue;
        while (j < incomingSolids_.size() && before(incomingSolids_[j], solid)) nextSolids_.push_back(incomingSolids_[j++]);
        nextSolids_.push_back(solid);
    }
    while (j < incomingSolids_.size()) nextSolids_.push_back(incomingSolids_[j++]);
    solids_.swap(nextSolids_);
    solidHoles_ = 0;
    for (size_t i = 0; i < solids_.size(); ++i) {
        const Proxy& p = proxies_[static_cast<size_t>(solids_[i].slot)];
        proxies_[static_cast<size_t>(solids_[i].slot)].solid = static_cast<int>(i);
        longest = std::max(longest, p.max.z - p.min.z);
    }
    longestSolidZ_ = longest;
}

// ---------------------------------------------------------------------------------------------------
// The step: bodies

bool PhysicsWorld::Integrate(BodySlot& slot, float dt) {
    Rigidbody& rb = *slot.body;
    if (rb.isKinematic || !rb.isActiveAndEnabled() || Gone(*rb.gameObject()) || dt <= 0.0f) {
        rb.pendingAcceleration_ = glm::vec3(0.0f);
        rb.impactVelocity_ = VelocityOf(&rb);
        return false;
    }
    const RigidbodyConstraints frozen = rb.constraints;
    glm::vec3 v = rb.velocity;
    if (rb.useGravity) v += gravity * dt;
    v += rb.pendingAcceleration_ * dt;
    rb.pendingAcceleration_ = glm::vec3(0.0f);
    bool lockMove[3] = {HasAny(frozen, RigidbodyConstraints::FreezePositionX),
                        HasAny(frozen, RigidbodyConstraints::FreezePositionY),
                        HasAny(frozen, RigidbodyConstraints::FreezePositionZ)};
    glm::vec3 w = rb.angularVelocity;
    for (int k = 0; k < 3; ++k) {
        if (lockMove[k]) v[k] = 0.0f;
        if (HasAny(frozen, static_cast<RigidbodyConstraints>(1u << (4 + k)))) w[k] = 0.0f;
    }
    if (!Finite(v)) v = glm::vec3(0.0f);
    if (!Finite(w)) w = glm::vec3(0.0f);
    rb.impactVelocity_ = v;
    glm::vec3 move = v * dt;

    // The body's solid shape, moved; then pushed out of what it went into.
    glm::vec3 lo(kInf), hi(-kInf);
    bool solid = false;
    for (int s = slot.firstCollider; s >= 0; s = proxies_[static_cast<size_t>(s)].nextInBody) {
        const Proxy& p = proxies_[static_cast<size_t>(s)];
        if (p.trigger || !Finite(p.max)) continue;
        lo = glm::min(lo, p.min);
        hi = glm::max(hi, p.max);
        solid = true;
    }
    if (solid) {
        lo += move;
        hi += move;
        for (int pass = 0; pass < kPushPasses; ++pass) {
            bool pushed = false;
            // From the highest low z at or below the box's top down to where no solid can reach it.
            auto end = std::upper_bound(solids_.begin(), solids_.end(), hi.z,
                                        [](float z, const Solid& e) { return z < e.minZ; });
            for (auto it = end; it != solids_.begin();) {
                --it;
                if (it->minZ < lo.z - longestSolidZ_) break;
                if (it->slot < 0) continue;
                const Proxy& o = proxies_[static_cast<size_t>(it->slot)];
                if (!o.collider || o.generation != it->generation || o.trigger || o.body == &rb) continue;
                if (o.body && !o.body->isKinematic) continue;  // bodies do not push each other
                float depth[3];
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    depth[k] = std::min(hi[k] - o.min[k], o.max[k] - lo[k]);
                    inside = inside && depth[k] > 0.0f;
                }
                if (!inside) continue;
                int axis = -1;
                for (int k = 0; k < 3; ++k)
                    if (!lockMove[k] && (axis < 0 || depth[k] < depth[axis])) axis = k;
                if (axis < 0) continue;
                float side = (lo[axis] + hi[axis]) < (o.min[axis] + o.max[axis]) ? -1.0f : 1.0f;
                float shift = side * depth[axis];
                lo[axis] += shift;
                hi[axis] += shift;
                move[axis] += shift;
                if (v[axis] * side < 0.0f) v[axis] = 0.0f;
                pushed = true;
            }
            if (!pushed) break;
        }
    }
    rb.velocity = v;
    rb.angularVelocity = w;
    bool turned = w != glm::vec3(0.0f);
    if (move == glm::vec3(0.0f) && !turned) return false;
    Transform* t = rb.transform();
    if (move != glm::vec3(0.0f)) t->SetPosition(t->position() + move);
    if (turned) {
        float speed = glm::length(w);
        t->SetRotation(glm::angleAxis(speed * dt, w / speed) * t->rotation());
    }
    for (int s = slot.firstCollider; s >= 0; s = proxies_[static_cast<size_t>(s)].nextInBody) UpdateBounds(s);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The step: pairs and contacts

void PhysicsWorld::FindPairs() {
    triggerPairs_.clear();
    collisionPairs_.clear();
    // Only colliders on a body look: two without one never make a contact. Each looks at a stretch of
    // pieces_ somewhere else: ask for the proxies and the stretches a few queries ahead.
    constexpr size_t kProxyAhead = 8, kPiecesAhead = 4;
    const size_t n = queriers_.size();
    for (size_t q = 0; q < n; ++q) {
        if (q + kProxyAhead < n) __builtin_prefetch(&proxies_[static_cast<size_t>(queriers_[q + kProxyAhead])]);
        if (q + kPiecesAhead < n) {
            const int at = proxies_[static_cast<size_t>(queriers_[q + kPiecesAhead])].piece;
            if (at >= 0) {
                const char* middle = reinterpret_cast<const char*>(pieces_.data() + at);
                for (int line = -6; line <= 4; ++line) __builtin_prefetch(middle + line * 64);
            }
        }
        const int slot = queriers_[q];
        const Proxy& p = proxies_[static_cast<size_t>(slot)];
        if (p.piece >= 0)
            Query(pieces_[static_cast<size_t>(p.piece)]);
        else
            Query(PieceOf(slot, 0, 1));
    }
}

// Tests `self` (a collider with a body, as its first piece, or whole when it is kept apart) against
// every box that can meet it, each pair once. Written without branches where it can be: whether a
// box meets this one is a coin toss the processor cannot learn.
void PhysicsWorld::Query(const Piece& self) {
    // Every piece that can hold the higher low z of a pair starts at most reach_ below this box; the
    // margin covers the rounding of the subtraction (a few units in the last place).
    const float reach = reach_ * 1.0001f;
    const float lo = self.min.z - reach - (std::abs(self.min.z) + reach) * 2.5e-7f, hi = self.max.z;
    auto visit = [&](const Piece& other, bool whole) {
        // Holes and one body's own colliders (itself among them); of two bodies' colliders, the one in
        // the lower slot tests the pair.
        if (other.slot < 0 || other.body == self.body || (other.body && other.slot < self.slot)) return;
        const float z = std::max(self.min.z, other.min.z);
        bool near = whole | ((other.key <= z) & (z < other.end));  // the one piece that holds z
        // Near enough to touch: within kTouch across, overlapping along z.
        for (int k = 0; k < 2; ++k)
            near = near & !(other.min[k] > self.max[k] + kTouch) & !(self.min[k] > other.max[k] + kTouch);
        near = near & (other.min.z <= self.max.z) & (self.min.z <= other.max.z);
        if (near) TestPair(self, other);
    };
    const Proxy& p = proxies_[static_cast<size_t>(self.slot)];
    if (p.piece >= 0) {
        const size_t at = static_cast<size_t>(p.piece);
        for (size_t i = at; i-- > 0 && pieces_[i].key >= lo;) visit(pieces_[i], false);
        for (size_t i = at; i < pieces_.size() && pieces_[i].key <= hi; ++i) visit(pieces_[i], false);
    } else {
        auto it = std::lower_bound(pieces_.begin(), pieces_.end(), lo,
                                   [](const Piece& piece, float z) { return piece.key < z; });
        for (; it != pieces_.end() && it->key <= hi; ++it) visit(*it, false);
    }
    for (int slot : wide_) visit(PieceOf(slot, 0, 1), true);
}

// Called for boxes on different bodies (or one without) that touch; the search has ruled out the rest.
void PhysicsWorld::TestPair(const Piece& a, const Piece& b) {
    Pair pair{PairKey(a.id, b.id), a.id < b.id ? a.slot : b.slot, a.id < b.id ? b.slot : a.slot};
    if (a.trigger || b.trigger) {
        for (int k = 0; k < 3; ++k)
            if (!(a.min[k] < b.max[k] && b.min[k] < a.max[k])) return;
        triggerPairs_.push_back(pair);
        return;
    }
    bool aMoves = a.body && !a.body->isKinematic, bMoves = b.body && !b.body->isKinematic;
    if (aMoves || bMoves) collisionPairs_.push_back(pair);
}

// By key (each pair is found once, so keys differ and any sort gives this order). A comparison sort of
// a step's pairs, which come in no order of key, mispredicts about every other comparison: a radix
// sort over the bytes in which the keys differ has no such branch.
void PhysicsWorld::SortPairs(std::vector<Pair>& pairs) {
    const size_t n = pairs.size();
    if (n < 64) {
        std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
        return;
    }
    uint64_t differ = 0;
    for (const Pair& pair : pairs) differ |= pair.key ^ pairs[0].key;
    pairScratch_.resize(n);
    Pair* from = pairs.data();
    Pair* to = pairScratch_.data();
    for (int shift = 0; shift < 64; shift += 8) {
        if (((differ >> shift) & 0xFF) == 0) continue;
        size_t at[256] = {};
        for (size_t i = 0; i < n; ++i) ++at[(from[i].key >> shift) & 0xFF];
        size_t sum = 0;
        for (size_t& a : at) sum += std::exchange(a, sum);
        for (size_t i = 0; i < n; ++i) to[at[(from[i].key >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != pairs.data()) std::copy(from, from + n, pairs.data());
}

void PhysicsWorld::MergeTriggers() {
    SortPairs(triggerPairs_);
    nextContacts_.clear();
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < triggerPairs_.size()) {
        if (j == triggerPairs_.size() || (i < contacts_.size() && contacts_[i].key < triggerPairs_[j].key)) {
            const Contact& c = contacts_[i];
            events_.push_back({EventKind::Exit, c.a, c.b});
            ++i;
        } else if (i == contacts_.size() || triggerPairs_[j].key < contacts_[i].key) {
            const Pair& q = triggerPairs_[j];
            Contact c{q.key, SideOf(q.a), SideOf(q.b)};
            nextContacts_.push_back(c);
            events_.push_back({EventKind::Enter, c.a, c.b});
            ++j;
        } else {
            const Contact& c = contacts_[i];
            nextContacts_.push_back(c);
            events_.push_back({EventKind::Stay, c.a, c.b});
            ++i;
            ++j;
        }
    }
    contacts_.swap(nextContacts_);
}

void PhysicsWorld::MergeCollisions() {
    SortPairs(collisionPairs_);
    nextCollisionContacts_.clear();
    size_t i = 0;
    for (const Pair& q : collisionPairs_) {
        while (i < collisionContacts_.size() && collisionContacts_[i].key < q.key) ++i;
        const Proxy& a = proxies_[static_cast<size_t>(q.a)];
        const Proxy& b = proxies_[static_cast<size_t>(q.b)];
        Contact c{q.key, SideOf(q.a), SideOf(q.b)};
        nextCollisionContacts_.push_back(c);
        if (i < collisionContacts_.size() && collisionContacts_[i].key == q.key) continue;
        // A new touch: where, along which axis, and how fast they met.
        Event e{EventKind::Collision, c.a, c.b, static_cast<int>(touches_.size())};
        Touch& t = touches_.emplace_back();
        glm::vec3 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
        t.point = (lo + hi) * 0.5f;
        int axis = 0;
        float least = kInf;
        for (int k = 0; k < 3; ++k) {
            float depth = std::min(a.max[k] - b.min[k], b.max[k] - a.min[k]);
            if (depth < least) {
                least = depth;
                axis = k;
            }
        }
        t.normal[axis] = (a.min[axis] + a.max[axis]) < (b.min[axis] + b.max[axis]) ? -1.0f : 1.0f;
        auto impact = [](const Rigidbody* body) {
            return body && !body->isKinematic ? body->impactVelocity_ : glm::vec3(0.0f);
        };
        t.relativeVelocity = impact(b.body) - impact(a.body);
        events_.push_back(e);
    }
    collisionContacts_.swap(nextCollisionContacts_);
}

// ---------------------------------------------------------------------------------------------------
// Delivery

void PhysicsWorld::Deliver() {
    if (delivering_) return;
    delivering_ = true;
    // Callbacks may end contacts (switching colliders off): those exits join the end of this loop.
    // Each event reads its two proxies and then their objects and bodies, all scattered: ask for the
    // proxies some events ahead and, once they are in, for what they point at.
    constexpr size_t kProxiesAhead = 8, kObjectsAhead = 4;
    auto ahead = [this](const Side& side, bool objects) {
        if (side.slot < 0 || static_cast<size_t>(side.slot) >= proxies_.size()) return;
        const Proxy& p = proxies_[static_cast<size_t>(side.slot)];
        if (!objects) {
            __builtin_prefetch(&p);
        } else if (p.collider) {
            __builtin_prefetch(p.object);
            if (p.bodyObject) __builtin_prefetch(p.bodyObject);
        }
    };
    for (size_t i = 0; i < events_.size(); ++i) {
        if (i + kProxiesAhead < events_.size()) {
            ahead(events_[i + kProxiesAhead].a, false);
            ahead(events_[i + kProxiesAhead].b, false);
        }
        if (i + kObjectsAhead < events_.size()) {
            ahead(events_[i + kObjectsAhead].a, true);
            ahead(events_[i + kObjectsAhead].b, true);
        }
        Event e = events_[i];
        DeliverOne(e);
    }
    events_.clear();
    touches_.clear();
    delivering_ = false;
}

PhysicsWorld::Side PhysicsWorld::SideOf(int slot) const {
    const Proxy& p = proxies_[static_cast<size_t>(slot)];
    // The handle can find the collider after it has left its slot; the slot with its generation is
    // the quicker way while it has not.
    return {p.collider->handle(), slot, p.generation};
}

PhysicsWorld::Proxy* PhysicsWorld::ProxyOf(const Side& side) {
    if (side.slot < 0 || static_cast<size_t>(side.slot) >= proxies_.size()) return nullptr;
    Proxy& p = proxies_[static_cast<size_t>(side.slot)];
    // Null once the slot was freed, even if another collider uses it now.
    return p.collider && p.generation == side.generation ? &p : nullptr;
}

void PhysicsWorld::DeliverOne(const Event& e) {
    // The second call finds both sides again through their handles, since callbacks in the first
    // may have removed either.
    Tell(e.a, e.b, e, true);
    Tell(e.b, e.a, e, false);
}

void PhysicsWorld::Tell(const Side& selfSide, const Side& otherSide, const Event& e, bool asA) {
    // Through the proxies while they are the sides' own: the same colliders a look-up finds.
    Proxy* proxy = ProxyOf(selfSide);
    Collider* self = proxy ? proxy->collider : static_cast<Collider*>(ObjectTable::Resolve(selfSide.handle));
    if (!self) return;
    auto lookUpOther = [&]() -> Collider* {
        const Proxy* p = ProxyOf(otherSide);
        return p ? p->collider : static_cast<Collider*>(ObjectTable::Resolve(otherSide.handle));
    };
    Collider* other = lookUpOther();
    if (!other) return;
    GameObject* own = proxy ? proxy->object : self->gameObject();
    GameObject* bodyObject;
    if (proxy) {  // AttachedBody, without reading the collider or the body
        if (proxy->bodyDirty) {
            SetBody(selfSide.slot, ResolveBody(*self));
            proxy->bodyDirty = false;
        }
        bodyObject = proxy->bodyObject;
    } else {
        Rigidbody* body = AttachedBody(*self);
        bodyObject = body ? body->gameObject() : nullptr;
    }
    unsigned bit = e.kind == EventKind::Enter  ? kTriggerEnterBit
                   : e.kind == EventKind::Stay ? kTriggerStayBit
                   : e.kind == EventKind::Exit ? kTriggerExitBit
                                               : kCollisionEnterBit;
    // Objects none of whose components listens are left out before anything else of them is read.
    GameObject* recipients[2] = {own, bodyObject != own ? bodyObject : nullptr};
    for (GameObject*& r : recipients)
        if (r && !(r->overriddenCallbacks() & bit)) r = nullptr;
    if (!recipients[0] && !recipients[1]) return;
    const ObjectHandle handles[2] = {recipients[0] ? recipients[0]->handle() : ObjectHandle{},
                                     recipients[1] ? recipients[1]->handle() : ObjectHandle{}};
    // A pointer stays good until a callback runs (it may destroy anything); after one, look it up again.
    int calls = 0, otherAt = 0;
    for (int r = 0; r < 2; ++r) {
        if (handles[r].index == 0) continue;
        auto* object = calls == 0 ? recipients[r] : static_cast<GameObject*>(ObjectTable::Resolve(handles[r]));
        if (!object) continue;
        // Whether the object is active and staying is asked before its first call: most objects in
        // a contact have nobody listening, and this saves them the walk up their parents.
        bool checked = false;
        // From 1: the first is the object's Transform, which never listens.
        for (size_t i = 1; i < object->components().size(); ++i) {
            Component* c = object->components()[i].get();
            if (!Wants(*c, bit) || !c->isActiveAndEnabled() || c->IsDestroyPending()) continue;
            if (!checked) {
                if (!object->activeInHierarchy() || Gone(*object)) break;
                checked = true;
            }
            if (otherAt != calls) {
                other = lookUpOther();
                if (!other) return;
                otherAt = calls;
            }
            ++calls;
            switch (e.kind) {
                case EventKind::Enter:
                    c->OnTriggerEnter(*other);
                    break;
                case EventKind::Stay:
                    c->OnTriggerStay(*other);
                    break;
                case EventKind::Exit:
                    c->OnTriggerExit(*other);
                    break;
                case EventKind::Collision: {
                    Collision record;
                    record.collider = other;
                    record.rigidbody = AttachedBody(*other);
                    // Only MergeCollisions adds touches, before the delivery: this one stays put.
                    const Touch& t = touches_[static_cast<size_t>(e.touch)];
                    record.point = t.point;
                    record.normal = asA ? t.normal : -t.normal;
                    record.relativeVelocity = asA ? t.relativeVelocity : -t.relativeVelocity;
                    c->OnCollisionEnter(record);
                    break;
                }
            }
            // The call may have switched off, destroyed or added anything: look the object up again.
            object = static_cast<GameObject*>(ObjectTable::Resolve(handles[r]));
            if (!object || !object->activeInHierarchy() || Gone(*object)) break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Queries

void PhysicsWorld::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                              float maxDistance, LayerMask mask, QueryTriggerInteraction triggers,
                              std::vector<RaycastHit>& hits) {
    hits.clear();
    glm::vec3 h = glm::abs(halfExtents);
    if (!Finite(center) || !Finite(h) || !Finite(direction) || std::isnan(maxDistance)) return;
    float length = glm::length(direction);
    glm::vec3 d = length > 1e-12f ? direction / length : glm::vec3(0.0f);
    float reach = std::max(maxDistance, 0.0f);
    for (int layer = 0; layer < 32; ++layer) {
        if (!InMask(mask, layer)) continue;
        for (int slot : layers_[layer]) {
            Proxy& p = proxies_[static_cast<size_t>(slot)];
            if (triggers == QueryTriggerInteraction::Ignore && p.collider->isTrigger()) continue;
            if (p.collider->IsDestroyPending()) continue;
            UpdateBounds(slot);
            if (physics_detail::AwaitsDestruction(*p.object, p.parent)) continue;
            RaycastHit hit;
            if (!SweepBox(center, h, d, reach, p.min, p.max, hit)) continue;
            hit.collider = p.collider;
            hits.push_back(hit);
        }
    }
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->handle().index < b.collider->handle().index;
    });
}

void PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, LayerMask mask,
                              QueryTriggerInteraction triggers, std::vector<Collider*>& found) {
    found.clear();
    glm::vec3 h = glm::abs(halfExtents);
    if (!Finite(center) || !Finite(h)) return;
    glm::vec3 lo = center - h, hi = center + h;
    for (int layer = 0; layer < 32; ++layer) {
        if (!InMask(mask, layer)) continue;
        for (int slot : layers_[layer]) {
            Proxy& p = proxies_[static_cast<size_t>(slot)];
            if (triggers == QueryTriggerInteraction::Ignore && p.collider->isTrigger()) continue;
            if (p.collider->IsDestroyPending()) continue;
            UpdateBounds(slot);
            if (physics_detail::AwaitsDestruction(*p.object, p.parent)) continue;
            bool overlap = true;
            for (int k = 0; k < 3; ++k) overlap = overlap && p.min[k] < hi[k] && lo[k] < p.max[k];
            if (overlap) found.push_back(p.collider);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Collider* a, const Collider* b) { return a->handle().index < b->handle().index; });
}

}  // namespace platform
