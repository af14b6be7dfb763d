#include "platform/scene/game_object.h"

#include "platform/core/log.h"
#include "platform/scene/component_type.h"
#include "platform/scene/lifecycle.h"
#include "platform/scene/scene.h"

namespace platform {

GameObject::GameObject(Scene* scene, std::string objectName) : name(std::move(objectName)), scene_(scene) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    transform_->gameObject_ = this;
    static const ComponentType* transformType = [] {
        auto& t = const_cast<ComponentType&>(ComponentTypeOf<Transform>());
        ComponentRegistry::Rename(t, "Transform");
        return &t;
    }();
    transform_->type_ = transformType;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

std::string ObjectPath(const GameObject& object) {
    std::string path = object.name;
    for (const Transform* t = object.transform() ? object.transform()->parent() : nullptr; t; t = t->parent())
        path = t->gameObject()->name + "/" + path;
    return path;
}

Component* GameObject::AddComponent(const ComponentType& type) {
    if (!type.create) {
        Log::ErrorF("AddComponent: component type '{}' cannot be created", type.name);
        return nullptr;
    }
    if (type.cppType == typeid(Transform)) {
        Log::Error("AddComponent: every object already has its one Transform");
        return nullptr;
    }
    return Attach(type.create(), &type);
}

Component* GameObject::Attach(std::unique_ptr<Component> component, const ComponentType* type) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->type_ = type;
    overridden_ |= type ? ~type->unusedCallbacks : ~0u;
    components_.push_back(std::move(component));
    if (activeInHierarchy_) {
        c->awoken_ = true;
        c->Awake();
        if (activeInHierarchy_ && c->enabled_ && !c->live_ && !c->IsDestroyPending()) Lifecycle::Required().Enable(c);
    }
    return c;
}

void GameObject::SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    if (activeInHierarchy_) ++layerChanges_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive();
}

namespace {

// Objects whose state a RefreshActive changed and whose callbacks are still to run. One list reused by
// every call (a pooled object switched on each frame allocates nothing); a nested call from a callback
// works on its own tail of it and cuts it back before returning.
std::vector<Ref<GameObject>>& PendingActivation() {
    static std::vector<Ref<GameObject>> pending;
    return pending;
}

}  // namespace

void GameObject::RefreshActive() {
    std::vector<Ref<GameObject>>& pending = PendingActivation();
    const size_t first = pending.size();
    // The whole subtree takes its new state before any callback runs, so an Awake that looks below its
    // object sees its children as they are about to be, whatever the order of the walk.
    MarkActive(pending);
    for (size_t i = first; i < pending.size(); ++i)
        if (GameObject* o = pending[i].Get()) o->RunActivation();
    pending.resize(first);
}

void GameObject::MarkActive(std::vector<Ref<GameObject>>& changed) {
    Transform* parent = transform_->parent();
    const bool now = activeSelf_ && (parent ? parent->gameObject()->activeInHierarchy_ : true);
    if (now == activeInHierarchy_) return;  // then nothing below changes either
    activeInHierarchy_ = now;
    changed.emplace_back(this);
    for (Transform* child : transform_->children()) child->gameObject()->MarkActive(changed);
}

void GameObject::RunActivation() {
    const bool now = activeInHierarchy_;
    Lifecycle& engine = Lifecycle::Required();
    // Index loop: callbacks may add components while we walk.
    for (size_t i = 0; i < components_.size(); ++i) {
        if (activeInHierarchy_ != now) return;  // a callback flipped us back; that call did the rest
        Component* c = components_[i].get();
        if (now) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
                if (activeInHierarchy_ != now) return;
            }
            if (c->enabled_ && !c->live_) engine.Enable(c);
        } else if (c->live_) {
            engine.Disable(c);
        }
    }
}

}  // namespace platform
