// Animator: runs an AnimatorController on a character: the state it is in and how far through it, its
// triggers, and the pose the drawing shows (see body_motion.h).
//
// Contract:
// - Starts in the controller's default state at normalized time 0 (when first enabled, and whenever
//   `controller` is replaced). Without a controller it does nothing and reports no state.
// - Time runs with the game clock (scaled, so a paused game holds every character) times `speed` times
//   the state's own speed. The state's normalized time is its time / its length; it keeps growing past
//   1 (its whole part counts the cycles), and the pose's phase wraps for a looping state and stops at
//   1 for one that does not.
// - Each frame, after Update and before LateUpdate (AnimatorSystem), an enabled Animator takes at most
//   one transition: a set trigger first (from Any state, then from the current one, in file order; the
//   trigger is consumed), else an exit time reached. A trigger no transition takes stays set until
//   taken or reset.
// - SetTrigger / ResetTrigger of a name that is no parameter logs a warning and changes nothing.
// - Play(state, layer, normalizedTime) switches at once, without a fade; normalizedTime < 0 (the
//   default) starts the state from 0, or keeps its time when it is already playing. An unknown state or
//   a layer other than 0 (or -1, the first) logs a warning and changes nothing. Play works while
//   switched off too; the new state shows and holds.
// - Switched off (SetEnabled(false), or its object inactive), it neither advances nor takes transitions:
//   the character holds its pose, and the state, time and triggers are kept for when it is switched on.
#pragma once

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/scene/component.h"

namespace platform {

struct AnimatorStateInfo {
    std::string name;  // empty without a controller
    float normalizedTime = 0.0f;
    float length = 0.0f;
    bool loop = false;
    float speed = 1.0f;
    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

class Animator final : public Component {
public:
    AnimatorControllerPtr controller;
    float speed = 1.0f;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // The controller's parameters, in file order (none without a controller).
    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return static_cast<int>(parameters().size()); }

    void Play(std::string_view stateName, int layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // What the character shows now (worked out when asked).
    const AnimPose& pose() const;

    // One frame of `deltaTime` seconds of game time: transitions, then time. AnimatorSystem calls it for
    // every enabled Animator; tests may call it directly.
    void Advance(float deltaTime);
    // The same, for the system's walk: an animator with nothing to decide this frame (no trigger set, no
    // exit time to reach, no fade) only moves its time, the same sum Advance makes.
    void Step(float deltaTime) {
        if (setTriggers_ == 0 && !exitTimes_ && fromState_ < 0 && state_ >= 0 && bound_ && controller.get() == bound_)
            time_ += static_cast<double>(std::max(0.0f, deltaTime) * speed * stateSpeed_);
        else
            Advance(deltaTime);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Enabled animators on active objects, in no particular order.
    static const ObjectList<Animator*>& All();  // in the objects' memory: copies made in play join it
    // Moves whenever an Animator is made or destroyed, so whoever caches "the animator of this
    // character" knows when to look again.
    static uint64_t Epoch();

    template <class V>
    void Fields(V& v) {
        v.Field("controller", controller);
        v.Field("speed", speed);
    }

private:
    bool Ready();  // follows a replaced controller
    void Enter(int state, double normalizedTime, float fade);
    void UpdatePose() const;
    void Clear(int trigger);
    const AnimatorState* current() const;

    const AnimatorController* bound_ = nullptr;
    int state_ = -1, fromState_ = -1;
    double time_ = 0.0, fromTime_ = 0.0;  // seconds into the state (already times the speeds)
    float stateSpeed_ = 1.0f;             // the current state's own speed
    float fade_ = 0.0f, faded_ = 0.0f;    // the fade's length and how far it has come, in seconds
    ObjectList<char> triggers_;
    int setTriggers_ = 0;     // how many of triggers_ are set: none, and the trigger passes are skipped
    bool exitTimes_ = false;  // the controller has transitions taken at an exit time
    mutable AnimPose pose_;
    int listIndex_ = -1;
};

}  // namespace platform
