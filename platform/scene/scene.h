// Scene: owns a set of GameObjects and their root order.
//
// Contract:
// - A Scene owns every object created in it; objects are removed only by Engine::Destroy (end of frame)
//   or by the scene's own teardown (Clear / destruction), which runs OnDisable and OnDestroy first.
// - Find and FindObjectsOfType walk the roots in order, depth first, so results follow the hierarchy.
//   They cost a walk of the whole scene: call them at set-up, not every frame.
// - Objects created while a scene is being built can be held back (SetActive(false) on their root)
//   so that no Awake runs before every reference of the file has been resolved.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_object.h"

namespace platform {

class Scene {
public:
    explicit Scene(std::string name = "Untitled");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Creates an active object under `parent` (or at the root). Its components start their lifecycle as
    // they are added, when the object is active in the hierarchy.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Same, but the object starts switched off: build a subtree under it, then SetActive(true).
    GameObject* CreateInactiveObject(std::string name, Transform* parent = nullptr);

    const std::vector<GameObject*>& roots() const { return roots_; }
    // Room for `more` roots beyond those there now (what play puts there: falling bodies, pooled copies).
    void ReserveRoots(size_t more) {
        if (roots_.capacity() < roots_.size() + more) roots_.reserve(roots_.size() + more);
    }
    size_t objectCount() const { return objects_.size(); }

    // Finds an object by a slash-separated path from a root ("LevelManager/Level_1"), or by name alone
    // at any depth when the path has no slash. Inactive objects are found too.
    GameObject* Find(std::string_view path) const;

    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // The same, added to `out` (a list kept by the caller allocates nothing once grown).
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;

    // Destroys every object now (OnDisable, then OnDestroy), roots last to first.
    void Clear();

    // Scene building: a builder creates each root with CreateInactiveObject, records here the active
    // state the file asked for, and the engine releases them all at once when the build succeeded, so
    // every Awake and OnEnable of the scene runs after all of its references were resolved.
    void HoldActivation(GameObject* root, bool activeWhenReleased);
    void ReleaseHeld();

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    GameObject* Create(std::string name, Transform* parent, bool active);
    void AddRoot(GameObject* object, int index = -1);
    void RemoveRoot(GameObject* object);
    void Remove(GameObject* object);  // frees it; the caller has run the callbacks

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<std::pair<Ref<GameObject>, bool>> held_;
};

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* root : roots_) root->GetComponentsInChildren<T>(out, includeInactive);
    return out;
}

template <class T>
void Scene::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    for (GameObject* root : roots_) root->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    for (GameObject* root : roots_)
        if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

}  // namespace platform
