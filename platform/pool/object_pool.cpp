/*
 * Recycles clones of template objects and lets pools be found by name through one process-wide
 * list. Awake registers the pool and fills it; each Spawn overload that finds a template ends in
 * the pose overload, which takes a free copy or clones one, and Despawn marks it free again. They
 * share kept_, one record per template, whose `spawned` flags decide who owns a copy. Pointers
 * into kept_ or its copies last only until the next push_back or erase.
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
    // Empty references go too, so pools that died earlier don't pile up in the list.
    std::erase_if(Registry(), [pool](const Ref<ObjectPool>& p) { return !p || p.Get() == pool; });
}

ObjectPool* Pools::Get(std::string_view name) {
    // Registration order decides between pools of the same name; one awaiting destruction is
    // skipped, so a later namesake can answer.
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
        Kept* kept = KeptFor(prefab);
        // Counts from the copies already kept, so two items with the same template don't add up:
        // preloads of 3 and 5 leave 5 copies, not 8.
        for (int i = static_cast<int>(kept->copies.size()); i < item.preload; ++i)
            if (!CloneFree(*kept)) break;
    }
}

void ObjectPool::OnDestroy() { Pools::Remove(this); }

Transform* ObjectPool::Holder() {
    // Made on first need, and made again if the earlier holder is gone.
    if (GameObject* holder = holder_.Get()) return holder->transform();
    GameObject* holder = gameObject()->scene()->CreateInactiveObject(poolName + " (free)", transform());
    holder_ = holder;
    return holder->transform();
}

ObjectPool::Kept* ObjectPool::KeptFor(GameObject* prefab) {
    for (Kept& k : kept_)
        if (k.prefab.Get() == prefab) return &k;
    kept_.push_back({prefab, {}});
    return &kept_.back();
}

GameObject* ObjectPool::CloneFree(Kept& kept) {
    GameObject* prefab = kept.prefab.Get();
    if (!prefab) return nullptr;
    GameObject* copy = Instantiate(*prefab, Holder(), false);
    if (!copy) return nullptr;
    copy->SetActive(false);  // under the switched-off holder: no callback runs
    kept.copies.push_back({copy, false});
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
    Kept* kept = KeptFor(prefab);
    // Must come before the search, which dereferences each free copy's object.
    std::erase_if(kept->copies, [](const Copy& c) { return !c.object; });
    Copy* chosen = nullptr;
    for (Copy& c : kept->copies)
        if (!c.spawned && !c.object->IsDestroyPending()) {
            chosen = &c;
            break;
        }
    if (!chosen) {
        if (!CloneFree(*kept)) return nullptr;
        // Taken only after CloneFree, whose push_back may have moved the copies.
        chosen = &kept->copies.back();
    }
    GameObject* copy = chosen->object.Get();
    // Marked before SetActive, so a Spawn made from the copy's own OnEnable can't pick it again.
    // Such a call may also move the lists, hence nothing below touches `chosen` or `kept`.
    chosen->spawned = true;
    copy->transform()->SetParent(parent ? parent : transform(), false);
    copy->transform()->SetPositionAndRotation(position, rotation);
    // Undoes any scale the last user left on the copy.
    copy->transform()->SetLocalScale(prefab->transform()->localScale());
    copy->SetActive(true);
    return copy;
}

GameObject* ObjectPool::Spawn(std::string_view prefabName, Transform* parent) {
    // Searches the listed items only: a template first seen by Spawn(prefab) is not found by name.
    for (const Item& item : items)
        if (GameObject* prefab = item.prefab.Get(); prefab && prefab->name == prefabName) return Spawn(prefab, parent);
    Log::WarningF("ObjectPool '{}': no template named '{}'", poolName, prefabName);
    return nullptr;
}

bool ObjectPool::Despawn(GameObject* copy) {
    if (!copy) return false;
    for (Kept& k : kept_)
        for (Copy& c : k.copies)
            if (c.object.Get() == copy) {
                if (!c.spawned) return false;
                // Cleared before the switch-off, so a second Despawn from OnDisable returns false.
                c.spawned = false;
                copy->SetActive(false);
                // The holder may be gone when the pool's own object is being torn down.
                if (GameObject* holder = holder_.Get(); holder && !holder->IsDestroyPending())
                    copy->transform()->SetParent(holder->transform(), true);
                return true;
            }
    return false;
}

bool ObjectPool::IsSpawned(const GameObject* copy) const {
    for (const Kept& k : kept_)
        for (const Copy& c : k.copies)
            if (c.object.Get() == copy) return c.spawned;
    return false;
}

int ObjectPool::CopyCount(const GameObject* prefab) const {
    // Tests each object instead of taking the list's size, since destroyed copies stay listed
    // until the next Spawn of that template.
    for (const Kept& k : kept_)
        if (k.prefab.Get() == prefab)
            return static_cast<int>(std::count_if(k.copies.begin(), k.copies.end(), [](const Copy& c) {
                return c.object && !c.object->IsDestroyPending();
            }));
    return 0;
}

int ObjectPool::FreeCount(const GameObject* prefab) const {
    for (const Kept& k : kept_)
        if (k.prefab.Get() == prefab)
            return static_cast<int>(std::count_if(k.copies.begin(), k.copies.end(), [](const Copy& c) {
                // The same test Spawn uses to choose: at 0, the next Spawn has to clone.
                return c.object && !c.spawned && !c.object->IsDestroyPending();
            }));
    return 0;
}

}  // namespace platform
