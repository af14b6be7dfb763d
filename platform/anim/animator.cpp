/*
 * Plays a controller's states as clocks: each Animator holds a current state, the seconds spent in
 * it and, during a fade, the state it is leaving. OnEnable puts it on a shared list and sees that
 * the engine has an AnimatorSystem, which walks that list and calls Step, and Step turns to
 * Advance when there may be something to decide. SetTrigger only marks a flag for a later Advance
 * to consume, while Play switches at once. These calls go through Ready first, since it takes up a
 * replaced controller and resets what was kept about the old one.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator_system.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace platform {

namespace {

ObjectList<Animator*>& Enabled() {
    static ObjectList<Animator*> list;
    return list;
}

uint64_t& EpochCounter() {
    static uint64_t epoch = 0;
    return epoch;
}

// parameters() returns a reference, so the empty list has to outlive the call.
const std::vector<AnimatorControllerParameter>& NoParameters() {
    static const std::vector<AnimatorControllerParameter> none;
    return none;
}

// At 2.5 s into a 2 s state, t is 1.25: a looping state shows phase 0.25, any other holds at 1.
// The length must be above 0, which AnimatorController::Resolve checks.
float PhaseOf(const AnimatorState& s, double time) {
    double t = time / s.length;
    if (!s.loop) return static_cast<float>(std::clamp(t, 0.0, 1.0));
    return static_cast<float>(t - std::floor(t));
}

}  // namespace

// --- the system ---

AnimatorSystem& AnimatorSystem::Of(Engine& engine) {
    if (auto* s = engine.System<AnimatorSystem>()) return *s;
    return engine.AddSystem(std::make_unique<AnimatorSystem>(), SystemOrder::Animation);
}

void AnimatorSystem::Animate(const FrameInfo& frame) {
    // Advancing changes no list (nothing is enabled or disabled in here), so a plain walk is safe.
    for (Animator* a : Enabled()) a->Step(frame.deltaTime);
}

// --- lists ---

const ObjectList<Animator*>& Animator::All() { return Enabled(); }
uint64_t Animator::Epoch() { return EpochCounter(); }

void Animator::Awake() { ++EpochCounter(); }
void Animator::OnDestroy() { ++EpochCounter(); }

void Animator::OnEnable() {
    Ready();
    if (listIndex_ < 0) {
        listIndex_ = static_cast<int>(Enabled().size());
        Enabled().push_back(this);
    }
    // The system is added by the first Animator enabled while an engine exists. With no engine,
    // nothing here steps the Animator.
    if (Engine* engine = Engine::CurrentOrNull()) AnimatorSystem::Of(*engine);
}

// Removes in constant time by moving the last entry into the freed slot: disabling B in [A, B, C,
// D] leaves [A, D, C]. The moved Animator must learn its new index, and listIndex_ is reset last
// because `last` may be this one.
void Animator::OnDisable() {
    if (listIndex_ < 0) return;
    auto& list = Enabled();
    Animator* last = list.back();
    list[static_cast<size_t>(listIndex_)] = last;
    last->listIndex_ = listIndex_;
    list.pop_back();
    listIndex_ = -1;
}

// --- state ---

bool Animator::Ready() {
    // bound_ is a plain pointer and `controller` is what holds the object, so after a replacement
    // bound_ must not be read through until this has run. The const readers compare the two first.
    if (controller.get() != bound_) {
        bound_ = controller.get();
        // One flag per parameter, under the same index that FindParameter and triggerIndex use.
        // Triggers set on the old controller are lost.
        triggers_.assign(bound_ ? bound_->parameters.size() : 0, 0);
        setTriggers_ = 0;
        exitTimes_ = bound_ && std::any_of(bound_->transitions.begin(), bound_->transitions.end(),
                                           [](const AnimatorTransition& t) { return t.triggerIndex < 0; });
        state_ = fromState_ = -1;
        if (bound_)
            Enter(bound_->defaultStateIndex(), 0.0, 0.0f);
        else
            pose_ = AnimPose{};
    }
    return bound_ != nullptr;
}

const AnimatorState* Animator::current() const {
    return bound_ && state_ >= 0 ? &bound_->states[static_cast<size_t>(state_)] : nullptr;
}

// Starts `state` at a fraction of its length, so 0.25 in a 2 s state begins at 0.5 s. With a fade,
// the state being left and its time are saved before they are overwritten; if a fade was already
// running, its older source is dropped.
void Animator::Enter(int state, double normalizedTime, float fade) {
    if (fade > 0.0f && state_ >= 0) {
        fromState_ = state_;
        fromTime_ = time_;
    } else {
        fromState_ = -1;
    }
    fade_ = fade;
    faded_ = 0.0f;
    state_ = state;
    time_ = normalizedTime * bound_->states[static_cast<size_t>(state)].length;
    stateSpeed_ = bound_->states[static_cast<size_t>(state)].speed;
}

const AnimPose& Animator::pose() const {
    // Worked out when asked (drawing asks once a drawn frame), from the state as it is now: a run that
    // draws nothing never pays for it. A controller replaced and not yet taken up keeps the last pose.
    if (controller.get() == bound_) UpdatePose();
    return pose_;
}

void Animator::UpdatePose() const {
    const AnimatorState* s = current();
    if (!s) {
        pose_ = AnimPose{};
        return;
    }
    pose_.motion = s->motion;
    pose_.phase = PhaseOf(*s, time_);
    // 0.1 s into a 0.4 s fade gives weight 0.25. faded_ < fade_ also means fade_ is above 0, so
    // the division holds.
    if (fromState_ >= 0 && faded_ < fade_) {
        const AnimatorState& from = bound_->states[static_cast<size_t>(fromState_)];
        pose_.fromMotion = from.motion;
        pose_.fromPhase = PhaseOf(from, fromTime_);
        pose_.weight = std::clamp(faded_ / fade_, 0.0f, 1.0f);
    } else {
        // With no fade, both sides name the same motion and phase, so blending them changes
        // nothing.
        pose_.fromMotion = s->motion;
        pose_.fromPhase = pose_.phase;
        pose_.weight = 1.0f;
    }
}

void Animator::Advance(float deltaTime) {
    if (!Ready() || state_ < 0) return;
    const AnimatorController& c = *bound_;
    // A set trigger first: from Any state, then from this one.
    const AnimatorTransition* take = nullptr;
    // Pass 0 looks at transitions from Any state, pass 1 at those from the current state; the
    // first match in file order wins.
    for (int pass = 0; pass < 2 && !take && setTriggers_ > 0; ++pass) {
        for (const AnimatorTransition& t : c.transitions) {
            if (t.triggerIndex < 0 || !triggers_[static_cast<size_t>(t.triggerIndex)]) continue;
            // An Any transition into the state already playing is passed over unless toSelf is
            // set, and its trigger then stays set.
            if (pass == 0 ? t.fromIndex >= 0 || (t.toIndex == state_ && !t.toSelf) : t.fromIndex != state_) continue;
            take = &t;
            break;
        }
    }
    if (take) {
        // Only the trigger taken is cleared; others that are set wait for a later frame.
        Clear(take->triggerIndex);
        Enter(take->toIndex, take->offset, take->duration);
    }

    const float step = std::max(0.0f, deltaTime) * speed;
    // Looked up after the transition, so a state just entered receives this frame's time.
    const AnimatorState& s = c.states[static_cast<size_t>(state_)];
    time_ += static_cast<double>(step * s.speed);
    if (fromState_ >= 0) {
        fromTime_ += static_cast<double>(step * c.states[static_cast<size_t>(fromState_)].speed);
        // The fade runs on the Animator's speed but not the states' own: at speed 2, a 0.4 s fade
        // lasts 0.2 s of game time.
        faded_ += step;
        if (faded_ >= fade_) fromState_ = -1;
    }
    // Skipped when a trigger was taken, which keeps it to one transition a frame. A state entered
    // here stays at its offset until the next step.
    if (!take && exitTimes_) {
        const double normalized = time_ / s.length;
        for (const AnimatorTransition& t : c.transitions)
            if (t.triggerIndex < 0 && t.fromIndex == state_ && normalized >= t.exitTime) {
                Enter(t.toIndex, t.offset, t.duration);
                break;
            }
    }
}

// The count drops only for a flag that was set, so setTriggers_ stays equal to the number of set
// flags that Step and Advance rely on.
void Animator::Clear(int trigger) {
    char& set = triggers_[static_cast<size_t>(trigger)];
    if (set) --setTriggers_;
    set = 0;
}

// --- the calls game code makes ---

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    return controller ? controller->parameters : NoParameters();
}

void Animator::SetTrigger(std::string_view name) {
    if (!Ready()) return;
    int i = bound_->FindParameter(name);
    if (i < 0) {
        Log::WarningF("Animator on \"{}\": no parameter \"{}\" in {}", gameObject()->name, name, bound_->path);
        return;
    }
    char& set = triggers_[static_cast<size_t>(i)];
    if (!set) ++setTriggers_;
    set = 1;
}

void Animator::ResetTrigger(std::string_view name) {
    if (!Ready()) return;
    int i = bound_->FindParameter(name);
    if (i < 0) {
        Log::WarningF("Animator on \"{}\": no parameter \"{}\" in {}", gameObject()->name, name, bound_->path);
        return;
    }
    Clear(i);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    if (!bound_ || controller.get() != bound_) return false;
    int i = bound_->FindParameter(name);
    return i >= 0 && triggers_[static_cast<size_t>(i)];
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!Ready()) return;
    if (layer != 0 && layer != -1) {
        Log::WarningF("Animator on \"{}\": no layer {} (only layer 0)", gameObject()->name, layer);
        return;
    }
    int i = bound_->FindState(stateName);
    if (i < 0) {
        Log::WarningF("Animator on \"{}\": no state \"{}\" in {}", gameObject()->name, stateName, bound_->path);
        return;
    }
    // Written as a negation so that NaN is treated like a negative time. When the state is already
    // playing, returning here also leaves a running fade alone.
    if (!(normalizedTime >= 0.0f)) {
        if (i == state_) return;
        normalizedTime = 0.0f;
    }
    // Large values wrap for a looping state like any other time would; keep them finite.
    Enter(i, std::isfinite(normalizedTime) ? normalizedTime : 0.0, 0.0f);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    // A const call cannot take up a replaced controller, so until Ready runs the default, nameless
    // info is returned.
    const AnimatorState* s = controller.get() == bound_ ? current() : nullptr;
    if (!s || (layer != 0 && layer != -1)) return info;
    info.name = s->name;
    info.length = s->length;
    info.loop = s->loop;
    info.speed = s->speed * speed;
    // Not wrapped: 3 s into a 2 s state reads 1.5, even when it loops.
    info.normalizedTime = static_cast<float>(time_ / s->length);
    return info;
}

bool Animator::IsInTransition(int layer) const { return (layer == 0 || layer == -1) && fromState_ >= 0; }

}  // namespace platform
