// EnemyCharController: an enemy standing on the track. A crowd volume (tagged "Ally") touching it costs
// the crowd one member and the enemy disappears, in any session state. Once the runner has passed it
// within the session's _EnemyActivateDist it turns idle (the trigger set again every such frame).
// Frozen when the level fails. Its components are found one physics step after creation.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "game/flow/characters.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace game {

class EnemyCharController : public EnemyCharacter {
public:
    float speed = 0.0f;
    glm::vec3 vel{0.0f};
    int stacks = 1;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;

    // Stops the agent, the body and the enemy's own animations.
    void OnLevelFailed() override;
    void WalkAnim();

    platform::Rigidbody* rb() const { return rb_.Get(); }
    platform::NavMeshAgent* agent() const { return agent_.Get(); }
    // The trigger set last ("" before any; only an enemy with an animation controller sets one).
    const std::string& lastTrigger() const { return lastTrigger_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Speed", speed);
        v.Field("_Stacks", stacks);
    }

private:
    void CustomAwake();
    void StopWalkAnim();
    void SetTrigger(std::string_view name);

    platform::Ref<platform::Rigidbody> rb_;
    platform::Ref<platform::Animator> anim_;
    platform::Ref<platform::NavMeshAgent> agent_;
    platform::Ref<platform::Transform> target_;
    glm::vec3 targetPos_{0.0f};
    bool enclosed_ = false;
    bool playedSound_ = false;
    bool collided_ = false;
    std::string lastTrigger_;
};

}  // namespace game
