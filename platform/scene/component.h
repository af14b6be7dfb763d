// Component: the base of every behaviour attached to a GameObject.
//
// Lifecycle promises (the engine keeps them; tests/platform/runtime/lifecycle_test.cpp pins them down):
// - Awake once, when the component's object is first active in the hierarchy (at creation if it is).
// - OnEnable each time the component becomes enabled while its object is active in the hierarchy;
//   OnDisable each time that stops (deactivation, SetEnabled(false), destruction).
// - Start once, before the component's first FixedUpdate or Update. For a loaded scene or a cloned
//   subtree, every Awake and OnEnable of it runs before any Start.
// - FixedUpdate every fixed step, Update and LateUpdate every frame, only while enabled and active.
//   A component whose type does not override one of them never joins that list and costs nothing for it
//   (decided when the type is compiled, so calling a base version from an override is harmless).
// - OnDestroy once, at the end of the frame in which it (or its object) was destroyed, after OnDisable.
// - Coroutines and delayed calls belong to the component that started them: coroutines end when the
//   component is disabled, deactivated or destroyed; delayed calls end when it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Coroutine;
struct ComponentType;
class Engine;

// The engine's per-frame callback lists, in frame order. Each value is also the component's slot index
// and the bit (1 << value) of ComponentType::Callback for that callback.
enum class UpdateList : uint8_t { Fixed, Update, Late };
inline constexpr size_t kUpdateListCount = 3;

// Identifies a started coroutine so it can be stopped early.
struct CoroutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    // --- lifecycle: override what the component needs ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // --- physics callbacks (called after the fixed step that found the contact) ---
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // --- the object it lives on ---
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;
    const ComponentType* type() const { return type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // --- timed routines ---
    // Runs the routine's first step at once; later steps as its awaits come due.
    CoroutineId StartCoroutine(Coroutine&& routine);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();

    // --- delayed calls of one of this component's operations ---
    template <class T>
    void Invoke(void (T::*method)(), float seconds);
    template <class T>
    void CancelInvoke(void (T::*method)());
    template <class T>
    bool IsInvoking(void (T::*method)()) const;
    void CancelInvoke();

    using Method = void (Component::*)();

private:
    friend class Engine;
    friend class GameObject;
    void InvokeMethod(Method method, float seconds);
    void CancelInvokeMethod(Method method);
    bool IsInvokingMethod(Method method) const;

    GameObject* gameObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable has run and OnDisable has not
    int startSlot_ = -1;
    int listSlot_[kUpdateListCount] = {-1, -1, -1};  // by UpdateList
    int coroutines_ = 0;
    int invokes_ = 0;
};

template <class T>
void Component::Invoke(void (T::*method)(), float seconds) {
    static_assert(std::is_base_of_v<Component, T>);
    InvokeMethod(static_cast<Method>(method), seconds);
}
template <class T>
void Component::CancelInvoke(void (T::*method)()) {
    CancelInvokeMethod(static_cast<Method>(method));
}
template <class T>
bool Component::IsInvoking(void (T::*method)()) const {
    return IsInvokingMethod(static_cast<Method>(method));
}

}  // namespace platform
