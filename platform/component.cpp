/*
 * The part of a component that passes its requests on to the engine. The engine runs the
 * callbacks, routines and delayed calls, while the component keeps the flags that decide whether a
 * request goes through. Names, tags and the transform are read from the owning game object, which
 * must be set by then.
 */
#include "platform/component.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"

namespace platform {

// Uses CurrentOrNull because a component may be destroyed when there is no engine left to forget
// it.
Component::~Component() {
    if (Engine* engine = Engine::CurrentOrNull()) engine->Forget(this);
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

// The flag is stored first, so on an inactive object only the flag changes. The engine is told
// only when the live state has to follow: enabling needs an awoken component that is not about to
// be destroyed.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
    Engine& engine = Engine::Current();
    if (enabled && !live_ && awoken_ && !IsDestroyPending())
        engine.Enable(this);
    else if (!enabled && live_)
        engine.Disable(this);
}

bool Component::isActiveAndEnabled() const { return live_; }

// A refused routine gives an empty id, which StopCoroutine ignores, so callers may pass it on
// unchecked.
CoroutineId Component::StartCoroutine(Coroutine&& routine) {
    if (!live_) {
        Log::ErrorF("StartCoroutine: '{}' is not active, so its routine cannot run",
                    gameObject_ ? gameObject_->name : "");
        return {};
    }
    return Engine::Current().StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(CoroutineId id) {
    if (id) Engine::Current().StopRoutine(id.value);
}

void Component::StopAllCoroutines() {
    if (coroutines_ > 0) Engine::Current().StopRoutines(this);
}

void Component::InvokeMethod(Method method, float seconds) { Engine::Current().Invoke(this, method, seconds); }
void Component::CancelInvokeMethod(Method method) { Engine::Current().CancelInvoke(this, method); }
bool Component::IsInvokingMethod(Method method) const { return Engine::Current().IsInvoking(this, method); }
void Component::CancelInvoke() { Engine::Current().CancelInvoke(this, nullptr); }

}  // namespace platform
