/*
 * Keeps clones of template objects in per-template lists and hands them out again instead of
 * making new ones. A clone enters through CloneFree as a free entry, Spawn pops it off that
 * template's free stack, and Despawn pushes it back. The stack and slots_ both hold indices into
 * the copies list, so the three must change together; the sweep that drops destroyed copies
 * renumbers them all. Awake fills the lists up front and enters the pool in a process-wide
 * registry, which the lookup by name searches.
 */
#include "platform/pool/object_pool.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/reflect/instantiate.h"
#include "platform/scene/scene.h"

namespace platform {

namespace {
std::vector<Ref<ObjectPool>>& Registry() {
    static std::vector<Ref<ObjectPool>> pools;
    return pools;
}
}  // namespace

void Pools::Add(ObjectPool* pool) { Registry().emplace_back(pool); }

void Pools::Remove(ObjectPool* pool) {
    std::erase_if(Registry(), [pool](const Ref<ObjectPool>& p) { return !p || p.Get() == pool; });
}

// When two pools share a name, the one that woke first wins; the other is found once the first is
// waiting to be destroyed or gone.
ObjectPool* Pools::Get(std::string_view name) {
    for (const Ref<ObjectPool>& p : Registry())
        if (ObjectPool* pool = p.Get();
            pool && !pool->IsDestroyPending() && !pool->gameObject()->IsDestroyPending() && pool->poolName == name)
            return pool;
    return nullptr;
}

void ObjectPool::Awake() {
    Pools::Add(this);
    for (const Item& item : items) {
        GameObject* prefab = item.prefab.Get();
        if (!prefab) continue;
        const uint32_t k = KeptFor(prefab);
        // Counting starts at the copies already made, so items repeating a template don't add up:
        // preloads of 3 and then 5 make 3 copies, then 2 more, 5 in all.
        for (int i = static_cast<int>(kept_[k].copies.size()); i < item.preload; ++i)
            if (!CloneFree(k)) break;
    }
}

void ObjectPool::OnDestroy() { Pools::Remove(this); }

// Made on first need, and again if the earlier holder was destroyed.
Transform* ObjectPool::Holder() {
    if (GameObject* holder = holder_.Get()) return holder->transform();
    GameObject* holder = gameObject()->scene()->CreateInactiveObject(poolName + " (free)", transform());
    holder_ = holder;
    return holder->transform();
}

// Entries are only ever appended to kept_, so a returned index stays valid, while a reference into
// kept_ can dangle once another template is added.
uint32_t ObjectPool::KeptFor(GameObject* prefab) {
    for (size_t i = 0; i < kept_.size(); ++i)
        if (kept_[i].prefab.Get() == prefab) return static_cast<uint32_t>(i);
    kept_.push_back({prefab, {}, {}});
    return static_cast<uint32_t>(kept_.size() - 1);
}

ObjectPool::Copy* ObjectPool::Find(const GameObject* copy) {
    return const_cast<Copy*>(static_cast<const ObjectPool*>(this)->Find(copy));
}

const ObjectPool::Copy* ObjectPool::Find(const GameObject* copy) const {
    if (!copy) return nullptr;
    const auto it = slots_.find(Key(copy));
    if (it == slots_.end()) return nullptr;
    const Copy& c = kept_[it->second.kept].copies[it->second.copy];
    // The entry of a destroyed copy stays in slots_ until the next sweep, so a hit counts only if
    // its reference still yields this very object.
    return c.object.Get() == copy ? &c : nullptr;
}

// Drops the copies someone destroyed, keeping the order of the rest and of the free stack. Run when
// the list has doubled since the last time, so it costs a constant share of each clone.
void ObjectPool::Forget(uint32_t keptIndex) {
    Kept& kept = kept_[keptIndex];
    // The whole template's entries go first because a destroyed copy can no longer give its key;
    // the survivors are entered again below.
    std::erase_if(slots_, [keptIndex](const auto& entry) { return entry.second.kept == keptIndex; });
    // Maps old indices to new ones. With copies A, B, C and B destroyed it becomes 0, UINT32_MAX,
    // 1, so a free stack of 0, 1, 2 turns into 0, 1.
    std::vector<uint32_t> moved(kept.copies.size(), UINT32_MAX);
    std::vector<Copy> live;
    live.reserve(kept.copies.size());
    for (size_t i = 0; i < kept.copies.size(); ++i) {
        GameObject* o = kept.copies[i].object.Get();
        if (!o) continue;
        moved[i] = static_cast<uint32_t>(live.size());
        slots_[Key(o)] = {keptIndex, moved[i]};
        live.push_back(kept.copies[i]);
    }
    std::vector<uint32_t> free;
    for (uint32_t i : kept.free)
        if (moved[i] != UINT32_MAX) free.push_back(moved[i]);
    kept.copies = std::move(live);
    kept.free = std::move(free);
    // With 100 survivors the next sweep comes at 200 copies; with 32 or fewer it comes at 64.
    kept.sweepAt = std::max<size_t>(64, 2 * kept.copies.size());
}

GameObject* ObjectPool::CloneFree(uint32_t keptIndex) {
    if (kept_[keptIndex].copies.size() >= kept_[keptIndex].sweepAt) Forget(keptIndex);
    Kept& kept = kept_[keptIndex];
    GameObject* prefab = kept.prefab.Get();
    if (!prefab) return nullptr;
    // Cloned under the switched-off holder, so no callback runs; then kept switched off under the pool,
    // where a copy spawned without a parent stays.
    GameObject* copy = Instantiate(*prefab, Holder(), false);
    if (!copy) return nullptr;
    // Must come before the move out of the holder: under an active pool, a copy still switched on
    // would become active and run its callbacks.
    copy->SetActive(false);
    copy->transform()->SetParent(transform(), false);
    const uint32_t index = static_cast<uint32_t>(kept.copies.size());
    kept.copies.push_back({copy, false});
    kept.free.push_back(index);
    slots_[Key(copy)] = {keptIndex, index};
    return copy;
}

GameObject* ObjectPool::Spawn(GameObject* prefab, Transform* parent) {
    if (!prefab) {
        Log::WarningF("ObjectPool '{}': Spawn without a template", poolName);
        return nullptr;
    }
    Transform* t = prefab->transform();
    return Spawn(prefab, t->position(), t->rotation(), parent);
}

GameObject* ObjectPool::Spawn(GameObject* prefab, const glm::vec3& position, const glm::quat& rotation,
                              Transform* parent) {
    if (!prefab) {
        Log::WarningF("ObjectPool '{}': Spawn without a template", poolName);
        return nullptr;
    }
    const uint32_t k = KeptFor(prefab);
    GameObject* copy = nullptr;
    // Copies destroyed while free are passed over (and forgotten at the next sweep).
    while (!copy && !kept_[k].free.empty()) {
        Copy& c = kept_[k].copies[kept_[k].free.back()];
        // Popped before the check, so a dead or dying copy leaves the stack for good and is not
        // tried again.
        kept_[k].free.pop_back();
        if (GameObject* o = c.object.Get(); o && !o->IsDestroyPending() && !c.spawned) {
            c.spawned = true;
            copy = o;
        }
    }
    if (!copy) {
        if (!CloneFree(k)) return nullptr;
        Kept& kept = kept_[k];
        // CloneFree has just pushed the new copy as free, and the stack was empty, so its back is
        // that copy.
        kept.free.pop_back();
        kept.copies.back().spawned = true;
        copy = kept.copies.back().object.Get();
    }
    // Parent, pose and scale are set before switching on, so OnEnable sees the copy in place. The
    // scale is taken from the template again, which undoes changes from an earlier use.
    copy->transform()->SetParent(parent ? parent : transform(), false);
    copy->transform()->SetPositionAndRotation(position, rotation);
    copy->transform()->SetLocalScale(prefab->transform()->localScale());
    copy->SetActive(true);
    return copy;
}

// Searches only the listed items, in order; a template known just from an earlier Spawn by pointer
// is not found by name.
GameObject* ObjectPool::Spawn(std::string_view prefabName, Transform* parent) {
    for (const Item& item : items)
        if (GameObject* prefab = item.prefab.Get(); prefab && prefab->name == prefabName) return Spawn(prefab, parent);
    Log::WarningF("ObjectPool '{}': no template named '{}'", poolName, prefabName);
    return nullptr;
}

bool ObjectPool::Despawn(GameObject* copy) {
    if (!copy) return false;
    const auto it = slots_.find(Key(copy));
    if (it == slots_.end()) return false;
    Kept& kept = kept_[it->second.kept];
    Copy& c = kept.copies[it->second.copy];
    if (c.object.Get() != copy || !c.spawned) return false;
    // The books are settled before the copy is switched off, so a callback that returns it again
    // gets false. Neither reference is used after that, as a callback may spawn and make the lists
    // grow.
    c.spawned = false;
    kept.free.push_back(it->second.copy);
    copy->SetActive(false);
    // Back under the pool unless it is there already. The pool may be on its way out with its scene.
    if (!gameObject()->IsDestroyPending() && !copy->IsDestroyPending() && copy->transform()->parent() != transform())
        copy->transform()->SetParent(transform(), true);
    return true;
}

bool ObjectPool::IsSpawned(const GameObject* copy) const {
    const Copy* c = Find(copy);
    return c && c->spawned;
}

int ObjectPool::CopyCount(const GameObject* prefab) const {
    for (const Kept& k : kept_)
        if (k.prefab.Get() == prefab)
            return static_cast<int>(std::count_if(k.copies.begin(), k.copies.end(), [](const Copy& c) {
                return c.object && !c.object->IsDestroyPending();
            }));
    return 0;
}

// Counts from the copies rather than the stack's size, since the stack can still hold copies that
// were destroyed while free.
int ObjectPool::FreeCount(const GameObject* prefab) const {
    for (const Kept& k : kept_)
        if (k.prefab.Get() == prefab)
            return static_cast<int>(std::count_if(k.copies.begin(), k.copies.end(), [](const Copy& c) {
                return c.object && !c.spawned && !c.object->IsDestroyPending();
            }));
    return 0;
}

}  // namespace platform
