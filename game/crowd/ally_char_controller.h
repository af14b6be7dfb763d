// AllyCharController: a humanoid that can belong to the crowd: the runner's own body, the waiting
// allies along the track and the copies made when the crowd grows. Carries the character's colour name,
// paints its body with that colour's material, fires its animation triggers and freezes when the level
// fails. A waiting ally reacts to the crowd's volume (tagged "Ally") itself: one of the runner's colour
// (letter case ignored) joins, any other is destroyed and costs the crowd a member.
//
// A character is a crowd member exactly when it is in the runner's roster; it keeps no flag of its own.
#pragma once

#include <string>
#include <string_view>

#include "game/flow/characters.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace game {

class MarkerManager;

class AllyCharController : public AllyCharacter {
public:
    std::string color;
    platform::Ref<platform::Rigidbody> rb;
    platform::Ref<platform::Animator> anim;
    float speed = 0.0f;
    platform::Ref<MarkerManager> marker;
    bool useTimeOffset = false;
    float timeOffset = 0.0f;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(platform::Collider& other) override;

    // Takes a new colour name (when given) and paints the body's active skinned renderers (slot 0) with
    // its material; a name the colour table does not hold leaves the body as it is.
    void SetColor(const std::string& newColor = "");
    // Finds the body and the trail recorder again (the knock-back moves members by hand).
    void RefreshComponents();
    void RunAnim();
    void WalkAnim();
    void Idle();
    void Die();
    // The celebration when the level-complete panel opens.
    void Dance();
    // Plays a state of layer 0 from a normalized time (switching the animation controller on first).
    void PlayAnim(const std::string& stateName, float time);
    void DisableAnimator();
    // Freezes the character where it stands: no velocity, a kinematic body, its own animations stopped.
    void OnLevelFailed() override;

    // The trigger fired last ("" before any), or the state played last: what the character was asked
    // to show (kept also without an animation controller, which then shows nothing).
    const std::string& lastTrigger() const { return lastTrigger_; }
    // The normalized time of the current animation state of layer 0 (0 without an animation controller).
    float CurrentNormalizedTime() const;

    template <class V>
    void Fields(V& v) {
        v.Field("_Color", color);
        v.Field("_Speed", speed);
        v.Field("useTimeOffset", useTimeOffset);
        v.Field("timeOffset", timeOffset);
    }
    // A colour name the table does not hold is reported when the scene loads.
    void Warnings(std::vector<std::string>& out) const;

private:
    void GetAnim();
    void ResetTriggers();
    // The shared preparation of the trigger operations; false without an animation controller.
    bool Prepare(bool switchOn);
    void Note(const std::string& what);

    platform::Ref<platform::Transform> player_;
    std::string lastTrigger_;
};

}  // namespace game
