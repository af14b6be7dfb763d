// Lifecycle: what objects and components ask of whoever runs the frame.
//
// The scene module owns objects but not the frame: callback lists, timed routines, delayed calls and
// teardown belong to the runtime's Engine, which implements this interface and makes itself current.
// Keeping the seam here lets scene/ build and be read without runtime/ (the runtime uses the scene, never
// the other way round).
//
// Contract:
// - Current() is the lifecycle in charge, or null when none runs (objects then change state without
//   callbacks being listed; a Scene torn down without one frees its objects directly).
// - Main thread only.
#pragma once

#include <cstdint>

#include "platform/core/coroutine.h"

namespace platform {

class Component;
class GameObject;
class Scene;
struct CoroutineId;

class Lifecycle {
public:
    static Lifecycle* Current() { return current_; }
    // The one in charge; logs and aborts when there is none (a program that forgot to make an Engine).
    static Lifecycle& Required();
    // The scene that objects made without a parent or a scene of their own go to.
    virtual Scene& ActiveScene() = 0;

protected:
    friend class Component;
    friend class GameObject;
    friend class Scene;

    // A component became live (enabled while its object is active): list its callbacks, queue its Start,
    // run OnEnable.
    virtual void Enable(Component* c) = 0;
    // The reverse: unlist, run OnDisable, end its routines.
    virtual void Disable(Component* c) = 0;
    // The component is being freed: drop every trace of it without callbacks.
    virtual void Forget(Component* c) = 0;
    // Tears the object and its subtree down now: OnDisable, OnDestroy, then frees them.
    virtual void DestroyNow(GameObject* object) = 0;

    virtual CoroutineId StartRoutine(Component* host, Coroutine&& routine) = 0;
    virtual void StopRoutine(uint64_t id) = 0;
    virtual void StopRoutines(Component* host) = 0;
    virtual void Invoke(Component* target, void (Component::*method)(), float seconds) = 0;
    virtual void CancelInvoke(Component* target, void (Component::*method)()) = 0;
    virtual bool IsInvoking(const Component* target, void (Component::*method)()) const = 0;

    Lifecycle() = default;
    virtual ~Lifecycle() = default;
    static void SetCurrent(Lifecycle* lifecycle) { current_ = lifecycle; }

private:
    static inline Lifecycle* current_ = nullptr;
};

}  // namespace platform
