// ObjectPool: copies of template objects kept for reuse, so objects that come and go during play (floating
// texts, splashes, interface coins) are not made and destroyed each time. Pools are scene components and
// are looked up by name (Pools::Get).
//
// Contract:
// - Each item names a template object and how many copies Awake makes up front (switched off).
// - Spawn(template) hands out a free copy of that template, switched on (Awake the first time, OnEnable
//   every time), placed at the given pose or else at the template's world pose, under `parent` or else
//   under the pool. When no copy is free it clones one more; a template the pool did not list becomes a
//   new item. Copies pending destruction are never handed out. The copy returned last goes out first
//   (before any return, the copy made last).
// - Despawn(copy) switches the copy off and keeps it, under the pool, for the next Spawn. A copy that is
//   already free, or is not this pool's, is left alone and false returned: a copy returned twice is
//   returned once.
// - Spawn and Despawn cost the same however many copies the pool holds (a burst of floating texts
//   leaves thousands): free copies wait on a stack, a copy is found by its handle, and a copy spawned
//   without a parent stays where it was returned, under the pool, so neither moves it between parents.
// - Copies that someone destroys are forgotten. The pool, its copies and its name go with its scene: free
//   copies live under the pool's object, and Pools::Get never finds a destroyed pool.
// - Copies are cloned under a switched-off holder, so a copy of an active template runs no callback
//   before its first Spawn. Main thread only.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace platform {

class ObjectPool final : public Component {
public:
    struct Item {
        Ref<GameObject> prefab;
        int preload = 0;

        template <class V>
        void Fields(V& v) {
            v.Field("prefab", prefab);
            v.Field("preload", preload);
        }
    };

    std::string poolName;
    std::vector<Item> items;

    void Awake() override;
    void OnDestroy() override;

    GameObject* Spawn(GameObject* prefab, Transform* parent = nullptr);
    GameObject* Spawn(GameObject* prefab, const glm::vec3& position, const glm::quat& rotation,
                      Transform* parent = nullptr);
    // By the template's object name; null (logged) when no item has that name.
    GameObject* Spawn(std::string_view prefabName, Transform* parent = nullptr);
    bool Despawn(GameObject* copy);

    bool IsSpawned(const GameObject* copy) const;
    // Copies of `prefab` alive now, free or handed out.
    int CopyCount(const GameObject* prefab) const;
    int FreeCount(const GameObject* prefab) const;

    template <class V>
    void Fields(V& v) {
        v.Field("poolName", poolName);
        v.Field("items", items);
    }

private:
    struct Copy {
        Ref<GameObject> object;
        bool spawned = false;
    };
    struct Kept {
        Ref<GameObject> prefab;
        std::vector<Copy> copies;
        std::vector<uint32_t> free;  // indices into copies; the next to hand out at the back
        size_t sweepAt = 64;         // copies forgotten once the list has grown to this
    };
    struct Slot {
        uint32_t kept = 0, copy = 0;
    };
    static uint64_t Key(const Object* o) {
        const ObjectHandle h = o->handle();
        return (static_cast<uint64_t>(h.index) << 32) | h.generation;
    }

    uint32_t KeptFor(GameObject* prefab);
    GameObject* CloneFree(uint32_t keptIndex);
    void Forget(uint32_t keptIndex);
    Copy* Find(const GameObject* copy);
    const Copy* Find(const GameObject* copy) const;
    Transform* Holder();

    std::vector<Kept> kept_;
    std::unordered_map<uint64_t, Slot> slots_;
    Ref<GameObject> holder_;
};

class Pools {
public:
    // The first live pool of that name, or null.
    static ObjectPool* Get(std::string_view name);
    static bool Exists(std::string_view name) { return Get(name) != nullptr; }

private:
    friend class ObjectPool;
    static void Add(ObjectPool* pool);
    static void Remove(ObjectPool* pool);
};

}  // namespace platform
