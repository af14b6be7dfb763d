/*
 * Connects a component to its object and to the running engine. Names, tags and the transform are
 * read through the owning object, while enabling, coroutines and delayed calls go to the current
 * Lifecycle. The flags kept here decide whether a request reaches the engine at all.
 */
#include "platform/scene/component.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/lifecycle.h"

namespace platform {

Component::~Component() {
    // With no engine current there is nothing to be forgotten by, so destruction must not go
    // through Required(), which aborts.
    if (Lifecycle* engine = Lifecycle::Current()) engine->Forget(this);
}

// Types that do not override these never join the callback lists (see ComponentType::unusedCallbacks),
// so the base versions run only when an override calls them, and then do nothing.
void Component::FixedUpdate() {}
void Component::Update() {}
void Component::LateUpdate() {}

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The new flag is kept even here; GameObject::RunActivation reads it when the object next
    // becomes active.
    if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
    Lifecycle& engine = Lifecycle::Required();
    // If an earlier sibling's Awake enables this component before its own Awake, awoken_ is still
    // false; RunActivation then enables it after Awake, keeping that order.
    if (enabled && !live_ && awoken_ && !IsDestroyPending())
        engine.Enable(this);
    else if (!enabled && live_)
        engine.Disable(this);
}

bool Component::isActiveAndEnabled() const { return live_; }

CoroutineId Component::StartCoroutine(Coroutine&& routine) {
    if (!live_) {
        Log::ErrorF("StartCoroutine: '{}' is not active, so its routine cannot run",
                    gameObject_ ? gameObject_->name : "");
        return {};
    }
    return Lifecycle::Required().StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(CoroutineId id) {
    if (id) Lifecycle::Required().StopRoutine(id.value);
}

void Component::StopAllCoroutines() {
    // With a zero count this returns without needing an engine.
    if (coroutines_ > 0) Lifecycle::Required().StopRoutines(this);
}

void Component::InvokeMethod(Method method, float seconds) { Lifecycle::Required().Invoke(this, method, seconds); }
void Component::CancelInvokeMethod(Method method) { Lifecycle::Required().CancelInvoke(this, method); }
bool Component::IsInvokingMethod(Method method) const { return Lifecycle::Required().IsInvoking(this, method); }
void Component::CancelInvoke() { Lifecycle::Required().CancelInvoke(this, nullptr); }

}  // namespace platform

namespace platform {

// Never returns without an engine, so callers use the reference unchecked.
Lifecycle& Lifecycle::Required() {
    if (!current_) {
        Log::Error("No engine is running: create a platform::Engine before using the scene or the clock");
        std::abort();
    }
    return *current_;
}

}  // namespace platform
