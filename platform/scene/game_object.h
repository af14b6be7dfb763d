// GameObject: a named, tagged node of a scene that carries a Transform and components.
//
// Contract:
// - Its Transform is always its first component. Components keep the order they were added in.
// - activeSelf is the object's own flag; activeInHierarchy also needs every ancestor active. Changing
//   either runs Awake (first time) and OnEnable, or OnDisable, on the components whose state changes,
//   parents before children, components in order.
// - Objects are created, owned and destroyed by their Scene (Scene::CreateObject, Engine::Destroy,
//   platform::Instantiate); never delete one yourself.
// - Look-ups: GetComponent on the object; InChildren searches the object, then its descendants depth
//   first (active ones only unless includeInactive); InParent the object, then its ancestors.
// - The layer (0..31, what physics queries and masks select by) changes only through SetLayer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <cstdint>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace platform {

class Scene;
struct ComponentType;

class GameObject final : public Object {
    // First, on the line of the handle: physics reads it for every object in a contact.
    unsigned overridden_ = 0;

public:
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }  // 0..31
    void SetLayer(int layer);
    // Counts the layer changes of objects active in the hierarchy (the only ones whose colliders take
    // part in physics), so physics looks at layers again only after one.
    static uint64_t LayerChanges() { return layerChanges_; }

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    template <class T>
    T* AddComponent();
    Component* AddComponent(const ComponentType& type);

    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    // Calls visit(T*) for each component GetComponentsInChildren would list, in the same order, without
    // making the list (play calls it per event): visit must not change the hierarchy being walked.
    template <class T, class Visit>
    void ForEachComponentInChildren(bool includeInactive, Visit&& visit) const;

    const ObjectList<std::unique_ptr<Component>>& components() const { return components_; }
    // The callbacks (ComponentType::Callback bits) that some component ever attached here overrides:
    // physics tells an object of a contact only when one of them might listen.
    unsigned overriddenCallbacks() const { return overridden_; }

private:
    friend class Scene;
    friend class Engine;
    friend class Transform;
    GameObject(Scene* scene, std::string name);
    Component* Attach(std::unique_ptr<Component> component, const ComponentType* type);
    // Recomputes activeInHierarchy for this subtree and runs the callbacks of what changed.
    void RefreshActive();
    void MarkActive(std::vector<Ref<GameObject>>& changed);
    void RunActivation();

    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    int layer_ = 0;
    static inline uint64_t layerChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    // Set on a whole subtree while its OnDestroy calls run: the subtree is fixed by then, so nothing may
    // be moved into or out of it, nor created under it.
    bool tearingDown_ = false;
    int sceneIndex_ = -1;
    ObjectList<std::unique_ptr<Component>> components_;
};

// "Root/Child/Grandchild" from the object's scene root: how a message or a written reference names it.
std::string ObjectPath(const GameObject& object);

// Looks a component type up in the registry by its C++ type, registering a plain entry if the type was
// never registered (test components, engine-internal ones).
template <class T>
const ComponentType& ComponentTypeOf();

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>);
    return static_cast<T*>(Attach(std::make_unique<T>(), &ComponentTypeOf<T>()));
}

namespace detail {
// `c` as a T, or null: dynamic_cast's answer, kept for each concrete type met, so that a look-up over many
// components pays the cast once a type rather than once a component (a cast that fails compares type
// names all along the hierarchy, and searches of a level's objects run every frame). Components derive
// from Component without virtual bases, so the kept answer's downcast is the cast's own pointer.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
        // A small table by the type's address: a miss (a type not met yet, or one that shares a slot)
        // asks dynamic_cast and takes the slot.
        struct Slot {
            const std::type_info* type = nullptr;
            bool is = false;
        };
        static Slot slots[64];
        const std::type_info* type = &typeid(*c);
        Slot& slot = slots[(reinterpret_cast<uintptr_t>(type) >> 4) & 63];
        if (slot.type != type) slot = {type, dynamic_cast<T*>(c) != nullptr};
        return slot.is ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = detail::ComponentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
        if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
        if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* child : transform_->children())
        child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T, class Visit>
void GameObject::ForEachComponentInChildren(bool includeInactive, Visit&& visit) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* t = detail::ComponentAs<T>(c.get())) visit(t);
    for (Transform* child : transform_->children())
        child->gameObject()->ForEachComponentInChildren<T>(includeInactive, visit);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    GetComponentsInChildren<T>(out, includeInactive);
    return out;
}

// Component's forwarding look-ups, defined here where GameObject is complete.
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace platform

#include "platform/scene/component_type.h"
