/*
 * Runs an enemy from waking to its removal on touching the crowd. Waking only schedules the
 * component lookup, so the later handlers test each reference before using it. Per-frame distance
 * checks and outside calls both reach the animator through one trigger helper, which also
 * remembers the last name set.
 */
#include "game/crowd/enemy_char_controller.h"

#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/runner/camera_shake.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

void EnemyCharController::Awake() {
    // The enemy's pieces are looked up a step later, once everything of the level has woken.
    Invoke(&EnemyCharController::CustomAwake, platform::Time::fixedDeltaTime());
}

void EnemyCharController::CustomAwake() {
    rb_ = GetComponent<platform::Rigidbody>();
    anim_ = GetComponentInChildren<platform::Animator>(false);
    agent_ = GetComponent<platform::NavMeshAgent>();
}

// Replaces whatever count was there before: three children give 2, and none gives -1.
void EnemyCharController::Start() { stacks = static_cast<int>(transform()->children().size()) - 1; }

void EnemyCharController::Update() {
    const GameController* session = GameController::Instance.Get();
    if (!session || session->state != GameState::Gameplay) return;
    const PlayerController* runner = PlayerController::Instance.Get();
    if (!runner) return;
    const glm::vec3 me = transform()->position();
    const glm::vec3 d = me - runner->transform()->position();
    const float range = session->enemyActivateDist;
    // Compares squares, so no root is needed: with a range of 10, an enemy 6 behind and 3 aside
    // gives 45 < 100 and idles, while one ahead in z never does.
    if (glm::dot(d, d) < range * range && me.z < runner->transform()->position().z) StopWalkAnim();
}

void EnemyCharController::OnTriggerEnter(platform::Collider& other) {
    if (!other.CompareTag("Ally")) return;
    if (platform::Collider* own = GetComponent<platform::Collider>()) own->SetEnabled(false);
    platform::Destroy(gameObject());
    PlayerController* runner = PlayerController::Instance.Get();
    if (!runner) return;
    // The null names no particular member, so the ally that was touched is not singled out.
    runner->RemoveAlly(nullptr, 1);
    if (CameraShake* shake = runner->motion().camShake.Get()) shake->ShakeCamera(CameraShakeType::PlayerEnemyCollision);
}

void EnemyCharController::OnLevelFailed() {
    if (platform::NavMeshAgent* a = agent_.Get()) a->SetEnabled(false);
    if (platform::Rigidbody* body = rb_.Get()) {
        body->velocity = glm::vec3(0.0f);
        body->isKinematic = true;
    }
    platform::Tweens::Kill(transform());
}

void EnemyCharController::WalkAnim() { SetTrigger("Walk"); }

void EnemyCharController::StopWalkAnim() { SetTrigger("Idle"); }

void EnemyCharController::SetTrigger(std::string_view name) {
    platform::Animator* a = anim_.Get();
    if (!a) return;
    a->SetTrigger(name);
    // Set again every frame the rule holds; the trace tells only the changes.
    if (lastTrigger_ == name) return;
    // Stored before the trace check, so lastTrigger() stays right with tracing off.
    lastTrigger_ = std::string(name);
    if (platform::Trace::Enabled())
        platform::Trace::Emit("anim", {{"object", this->name()}, {"trigger", lastTrigger_}});
}

}  // namespace game
