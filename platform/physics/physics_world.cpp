// Contents:
//   1. Tolerances and box maths: pair keys, the box sweep
//   2. Construction and teardown
//   3. Registration: colliders, bodies, layers, a scene's leaving
//   4. The step: bounds, integration and pushes, the sweep, pairs, merging with the last step
//   5. Delivery: trigger and collision events, as handles
//   6. Queries: box casts and overlaps

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
// More new colliders than this in one step (a level coming in) are sorted in one go, not one by one.
constexpr size_t kResortAbove = 64;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The callback bits of ComponentType::unusedCallbacks.
constexpr unsigned kTriggerEnterBit = 8, kTriggerStayBit = 16, kTriggerExitBit = 32, kCollisionEnterBit = 64;

bool Wants(const Component& c, unsigned bit) { return !(c.type() && (c.type()->unusedCallbacks & bit)); }

uint64_t PairKey(uint32_t a, uint32_t b) {
    return a < b ? (static_cast<uint64_t>(a) << 32 | b) : (static_cast<uint64_t>(b) << 32 | a);
}
bool Involves(uint64_t key, uint32_t id) {
    return static_cast<uint32_t>(key >> 32) == id || static_cast<uint32_t>(key) == id;
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The object or one of its ancestors is waiting to be destroyed.
bool Gone(const GameObject& object) { return physics_detail::AwaitsDestruction(object, object.transform()->parent()); }

glm::vec3 VelocityOf(const Rigidbody* body) { return body && !body->isKinematic ? body->velocity : glm::vec3(0.0f); }

// Sweeps the box (c, h) along the unit direction d against the box [lo, hi]. Returns false for a miss.
bool SweepBox(const glm::vec3& c, const glm::vec3& h, const glm::vec3& d, float maxDistance, const glm::vec3& lo,
              const glm::vec3& hi, RaycastHit& hit) {
    glm::vec3 grownLo = lo - h, grownHi = hi + h;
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
        if (std::abs(d[k]) < 1e-12f) {
            if (c[k] <= grownLo[k] || c[k] >= grownHi[k]) return false;  // beside it, moving parallel
            continue;
        }
        float t1 = (grownLo[k] - c[k]) / d[k], t2 = (grownHi[k] - c[k]) / d[k];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            axis = k;
        }
        exit = std::min(exit, t2);
    }
    if (axis < 0 || exit <= 0.0f) return false;
    enter = std::max(enter, 0.0f);  // touching where it starts
    if (enter >= exit || enter > maxDistance) return false;
    glm::vec3 at = c + d * enter;
    glm::vec3 a = glm::max(at - h, lo), b = glm::min(at + h, hi);
    hit.distance = enter;
    hit.point = (a + b) * 0.5f;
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
    p.trigger = c.isTrigger;
    p.layer = -1;
    c.proxy_ = slot;
    MoveLayer(slot, c.gameObject()->layer);
    UpdateBounds(slot);
    p.transform->Watch(&moved_);
    p.body = ResolveBody(c);
    p.bodyDirty = false;
    added_.push_back({p.min, p.max, nullptr, slot, p.generation, p.id, false});
}

void PhysicsWorld::Remove(Collider& c) {
    if (c.world_ != this || c.proxy_ < 0) return;
    RemoveSlot(c.proxy_, true);
    if (!stepping_) Deliver();  // during a delivery this only queues: the running loop takes them
}

void PhysicsWorld::Drop(Collider& c) {
    if (c.world_ != this || c.proxy_ < 0) return;
    RemoveSlot(c.proxy_, false);
}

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
    if (p.order >= 0) {
        order_[static_cast<size_t>(p.order)].slot = -1;
        ++deadEntries_;
        p.order = -1;
    }
    p.collider->proxy_ = -1;
    p.collider = nullptr;
    p.object = nullptr;
    p.transform->Unwatch();
    p.transform = nullptr;
    p.parent = nullptr;
    p.body = nullptr;
    p.generation++;
    freeSlots_.push_back(slot);
}

void PhysicsWorld::SetBody(int slot, Rigidbody* body) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.body == body) return;
    p.body = body;
    Behind(slot);
}

void PhysicsWorld::Behind(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.behind) return;
    p.behind = true;
    behind_.push_back(slot);
}

void PhysicsWorld::MoveLayer(int slot, int layer) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.layerSlot >= 0) {
        std::vector<int>& list = layers_[p.layer];
        int last = list.back();
        list[static_cast<size_t>(p.layerSlot)] = last;
        proxies_[static_cast<size_t>(last)].layerSlot = p.layerSlot;
        list.pop_back();
        p.layerSlot = -1;
    }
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
        if (c->world_ == this && c->proxy_ >= 0) proxies_[static_cast<size_t>(c->proxy_)].bodyDirty = true;
}

void PhysicsWorld::Remove(Rigidbody& body) {
    if (body.world_ != this || body.slot_ < 0) return;
    size_t slot = static_cast<size_t>(body.slot_);
    bodies_[slot] = bodies_.back();
    bodies_[slot].body->slot_ = static_cast<int>(slot);
    bodies_.pop_back();
    body.slot_ = -1;
    for (size_t slot = 0; slot < proxies_.size(); ++slot)
        if (proxies_[slot].body == &body) {
            SetBody(static_cast<int>(slot), nullptr);
            proxies_[slot].bodyDirty = true;
        }
}

Rigidbody* PhysicsWorld::ResolveBody(const Collider& collider) const {
    for (const Transform* t = collider.transform(); t; t = t->parent())
        for (const auto& component : t->gameObject()->components())
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->slot_ >= 0) return body;
    return nullptr;
}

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
            b.body->slot_ = -1;
            bodiesGone = true;
        }
    if (bodiesGone) {
        std::erase_if(bodies_, [](const BodySlot& b) { return b.body->slot_ < 0; });
        for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i].body->slot_ = static_cast<int>(i);
        for (size_t slot = 0; slot < proxies_.size(); ++slot)
            if (proxies_[slot].body && proxies_[slot].body->slot_ < 0) {
                SetBody(static_cast<int>(slot), nullptr);
                proxies_[slot].bodyDirty = true;
            }
    }
}

// ---------------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::UpdateBounds(int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    const Collider::Shape shape = p.collider->shape();
    // Settings compared bit for bit: a NaN one counts as changed every time, so its box is made again.
    static_assert(sizeof(Collider::Shape) == 7 * sizeof(float), "no padding to compare");
    if (physics_detail::PoseCount(*p.transform) != p.pose || std::memcmp(&shape, &p.shape, sizeof shape) != 0) {
        physics_detail::WorldFrame frame;
        physics_detail::ReadWorldFrame(*p.transform, frame);
        Bounds b = p.collider->WorldBounds(frame.axes, frame.origin);
        p.min = b.min();
        p.max = b.max();
        if (!Finite(p.min) || !Finite(p.max)) {
            // A broken pose touches nothing and sorts last.
            p.min = glm::vec3(kInf);
            p.max = glm::vec3(kInf);
        }
        Behind(slot);
        p.pose = frame.count;
        p.shape = shape;
        p.parent = p.transform->parent();
        if (frame.chain != p.chain) {
            p.chain = frame.chain;
            p.bodyDirty = true;
        }
    }
    gone_ = physics_detail::AwaitsDestruction(*p.object, p.parent);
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
            auto* c = dynamic_cast<Collider*>(component.get());
            if (!c || c->world_ != this || c->proxy_ < 0) continue;
            if (!proxies_[static_cast<size_t>(c->proxy_)].doomed) UpdateBounds(c->proxy_);
        }
    }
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
    room(order_, 1024);
    room(added_, 1024);
    room(behind_, n);
    room(doomed_, 1024);
    for (auto& list : layers_) room(list, 256);
    room(activeBodies_, 1024);
    room(activeOthers_, 1024);
    room(triggerPairs_, 4096);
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
    for (BodySlot& b : bodies_) b.firstCollider = -1;
    longestSolidZ_ = 0.0f;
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
    // Every proxy's settings: its collider and object are read, its transform is not.
    // 10,000 colliders and their objects are 20,000 scattered cache lines or more: ask for the ones this
    // reads (the collider's start and settings, the object's layer) well ahead.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < proxies_.size(); ++i) {
        if (i + kAhead < proxies_.size()) {
            const Proxy& next = proxies_[i + kAhead];
            if (next.collider) {
                __builtin_prefetch(next.collider);
                __builtin_prefetch(&next.collider->isTrigger);
                __builtin_prefetch(&next.collider->center + 1);
                __builtin_prefetch(&next.object->layer);
            }
        }
        Proxy& p = proxies_[i];
        if (!p.collider || p.doomed) continue;
        Collider& c = *p.collider;
        const int slot = static_cast<int>(i);
        if (p.object->layer != p.layer) MoveLayer(slot, p.object->layer);
        if (p.trigger != c.isTrigger) {
            p.trigger = c.isTrigger;
            Behind(slot);
        }
        const Collider::Shape shape = c.shape();
        if (std::memcmp(&shape, &p.shape, sizeof shape) != 0) UpdateBounds(slot);
        if (p.bodyDirty) {
            SetBody(slot, ResolveBody(c));
            p.bodyDirty = false;
        }
        if (p.body) {
            BodySlot& b = bodies_[static_cast<size_t>(p.body->slot_)];
            p.nextInBody = b.firstCollider;
            b.firstCollider = slot;
        }
        if (!p.trigger) longestSolidZ_ = std::max(longestSolidZ_, p.max.z - p.min.z);
    }
    for (int slot : doomed_) {
        proxies_[static_cast<size_t>(slot)].doomed = false;
        RemoveSlot(slot, true);
    }

    SortOrder();
    bool moved = false;
    for (BodySlot& b : bodies_) moved = Integrate(b, dt) || moved;
    if (moved) SortOrder();

    Sweep();
    MergeTriggers();
    MergeCollisions();
    stepping_ = false;
    Deliver();
}

void PhysicsWorld::SortOrder() {
    for (int slot : behind_) {
        Proxy& p = proxies_[static_cast<size_t>(slot)];
        p.behind = false;
        if (!p.collider || p.order < 0) continue;  // freed, or new: its entry is written below
        Entry& e = order_[static_cast<size_t>(p.order)];
        e.min = p.min;
        e.max = p.max;
        e.body = p.body;
        e.trigger = p.trigger;
    }
    behind_.clear();
    if (deadEntries_ > 0) {
        size_t kept = 0;
        for (size_t i = 0; i < order_.size(); ++i) {
            if (order_[i].slot < 0) continue;
            if (kept != i) {
                order_[kept] = order_[i];
                proxies_[static_cast<size_t>(order_[kept].slot)].order = static_cast<int>(kept);
            }
            ++kept;
        }
        order_.resize(kept);
        deadEntries_ = 0;
    }
    size_t fresh = 0;
    for (const Entry& e : added_) {
        Proxy& p = proxies_[static_cast<size_t>(e.slot)];
        if (!p.collider || p.generation != e.generation) continue;
        p.order = static_cast<int>(order_.size());
        order_.push_back({p.min, p.max, p.body, e.slot, e.generation, p.id, p.trigger});
        ++fresh;
    }
    added_.clear();
    auto before = [](const Entry& a, const Entry& b) { return a.min.z < b.min.z; };
    if (fresh > kResortAbove) {
        std::stable_sort(order_.begin(), order_.end(), before);
        for (size_t i = 0; i < order_.size(); ++i)
            proxies_[static_cast<size_t>(order_[i].slot)].order = static_cast<int>(i);
        return;
    }
    // Insertion sort: between two steps things move a little, so this is close to one pass.
    for (size_t i = 1; i < order_.size(); ++i) {
        if (!(order_[i - 1].min.z > order_[i].min.z)) continue;
        Entry e = order_[i];
        size_t j = i;
        while (j > 0 && order_[j - 1].min.z > e.min.z) {
            order_[j] = order_[j - 1];
            proxies_[static_cast<size_t>(order_[j].slot)].order = static_cast<int>(j);
            --j;
        }
        order_[j] = e;
        proxies_[static_cast<size_t>(e.slot)].order = static_cast<int>(j);
    }
}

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
            auto end = std::upper_bound(order_.begin(), order_.end(), hi.z,
                                        [](float z, const Entry& e) { return z < e.min.z; });
            for (auto it = end; it != order_.begin();) {
                --it;
                if (it->min.z < lo.z - longestSolidZ_) break;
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

void PhysicsWorld::Sweep() {
    triggerPairs_.clear();
    collisionPairs_.clear();
    activeBodies_.clear();
    activeOthers_.clear();
    // Along z: a box is tested against the boxes still open where it starts. Boxes with no body are
    // tested only against boxes with one, since two of them never make a contact.
    // Written without branches where it can be: whether a box has closed, or meets this one, is a
    // coin toss the processor cannot learn.
    auto visit = [this](std::vector<Open>& open, const Entry& e) {
        size_t kept = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            const Open o = open[i];
            open[kept] = o;
            kept += !(o.maxZ < e.min.z);
        }
        open.resize(kept);
        for (const Open& o : open) {
            const Entry& a = order_[static_cast<size_t>(o.entry)];
            // Not one body's own colliders, nor two without one, and near enough to touch.
            bool near = a.body != e.body;
            for (int k = 0; k < 3; ++k) near = near & !(a.min[k] > e.max[k] + kTouch) & !(e.min[k] > a.max[k] + kTouch);
            if (near) TestPair(a, e);
        }
    };
    for (size_t i = 0; i < order_.size(); ++i) {
        const Entry& e = order_[i];
        visit(activeBodies_, e);
        if (e.body) visit(activeOthers_, e);
        (e.body ? activeBodies_ : activeOthers_).push_back({e.max.z, static_cast<int>(i)});
    }
}

// Called for boxes on different bodies (or one without) that touch; the sweep has ruled out the rest.
void PhysicsWorld::TestPair(const Entry& a, const Entry& b) {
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

void PhysicsWorld::MergeTriggers() {
    std::sort(triggerPairs_.begin(), triggerPairs_.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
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
    std::sort(collisionPairs_.begin(), collisionPairs_.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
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
    for (size_t i = 0; i < events_.size(); ++i) {
        Event e = events_[i];
        DeliverOne(e);
    }
    events_.clear();
    touches_.clear();
    delivering_ = false;
}

PhysicsWorld::Side PhysicsWorld::SideOf(int slot) const {
    const Proxy& p = proxies_[static_cast<size_t>(slot)];
    return {p.collider->handle(), slot, p.generation};
}

PhysicsWorld::Proxy* PhysicsWorld::ProxyOf(const Side& side) {
    if (side.slot < 0 || static_cast<size_t>(side.slot) >= proxies_.size()) return nullptr;
    Proxy& p = proxies_[static_cast<size_t>(side.slot)];
    return p.collider && p.generation == side.generation ? &p : nullptr;
}

void PhysicsWorld::DeliverOne(const Event& e) {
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
    Rigidbody* body;
    if (proxy) {  // AttachedBody, without reading the collider
        if (proxy->bodyDirty) {
            SetBody(selfSide.slot, ResolveBody(*self));
            proxy->bodyDirty = false;
        }
        body = proxy->body;
    } else {
        body = AttachedBody(*self);
    }
    GameObject* recipients[2] = {own, body && body->gameObject() != own ? body->gameObject() : nullptr};
    const ObjectHandle handles[2] = {own->handle(), recipients[1] ? recipients[1]->handle() : ObjectHandle{}};
    unsigned bit = e.kind == EventKind::Enter  ? kTriggerEnterBit
                   : e.kind == EventKind::Stay ? kTriggerStayBit
                   : e.kind == EventKind::Exit ? kTriggerExitBit
                                               : kCollisionEnterBit;
    // A pointer stays good until a callback runs (it may destroy anything); after one, look it up again.
    int calls = 0, otherAt = 0;
    for (int r = 0; r < 2; ++r) {
        if (handles[r].index == 0) continue;
        auto* object = calls == 0 ? recipients[r] : static_cast<GameObject*>(ObjectTable::Resolve(handles[r]));
        if (!object) continue;
        // Whether the object is active and staying is asked before its first call: most objects in
        // a contact have nobody listening, and this saves them the walk up their parents.
        bool checked = false;
        for (size_t i = 0; i < object->components().size(); ++i) {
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
            if (triggers == QueryTriggerInteraction::Ignore && p.collider->isTrigger) continue;
            if (p.collider->IsDestroyPending()) continue;
            UpdateBounds(slot);
            if (gone_) continue;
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
            if (triggers == QueryTriggerInteraction::Ignore && p.collider->isTrigger) continue;
            if (p.collider->IsDestroyPending()) continue;
            UpdateBounds(slot);
            if (gone_) continue;
            bool overlap = true;
            for (int k = 0; k < 3; ++k) overlap = overlap && p.min[k] < hi[k] && lo[k] < p.max[k];
            if (overlap) found.push_back(p.collider);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Collider* a, const Collider* b) { return a->handle().index < b->handle().index; });
}

}  // namespace platform
