#include "game/obstacles/throw_ball.h"

#include <algorithm>

#include "game/audio/sound_manager.h"
#include "game/flow/characters.h"
#include "game/flow/game_controller.h"
#include "game/flow/runner_port.h"
#include "game/util/haptic_types.h"
#include "game/util/util.h"
#include "platform/runtime/engine.h"
#include "platform/services/trace.h"

namespace game {

namespace {

bool Playing() {
    const GameController* session = GameController::Instance.Get();
    return session && session->state == GameState::Gameplay;
}

}  // namespace

void ThrowBall::Awake() {
    rb = GetComponent<platform::Rigidbody>();
    agent = GetComponent<platform::NavMeshAgent>();
    platform::Collider* own = GetComponent<platform::Collider>();
    // A collider on the ball itself wins; without one the children are searched, inactive ones
    // included.
    col = own ? own : GetComponentInChildren<platform::Collider>(true);
}

// Overrides whatever value the scene file gave moveWithRb, so a ball rolls once it has started.
void ThrowBall::Start() { moveWithRb = true; }

void ThrowBall::Update() {
    if (!moveWithRb) return;
    if (platform::Rigidbody* body = rb.Get()) body->velocity = {0.0f, 0.0f, -vel};
}

void ThrowBall::OnTriggerEnter(platform::Collider& other) {
    if (!Playing()) return;
    // Once it has hit, the ball only takes the other members it touches in that step.
    if (other.CompareTag("Player") && hitStep_ < 0) {
        const platform::Collider* first = other.gameObject()->GetComponent<platform::Collider>();
        if (first && first->isTrigger()) {
            CollidedWithPlayer(other.gameObject());
        } else if (!playedSound) {
            playedSound = true;
            if (SoundManager* sound = SoundManager::Instance.Get()) {
                sound->PlayHoopHitEnemySound();
                if (sound->vibration) Util::Vibrate(HapticTypes::Selection);
            }
        }
    }
    if (other.CompareTag("Ally")) HitAlly(*other.gameObject());
}

void ThrowBall::OnCollisionEnter(const platform::Collision& collision) {
    platform::GameObject* other = collision.gameObject();
    if (other && other->CompareTag("Ally")) HitAlly(*other);
}

void ThrowBall::CollidedWithPlayer(platform::GameObject* /*player*/) {
    if (!Playing()) return;
    if (platform::NavMeshAgent* a = agent.Get()) a->SetEnabled(false);
    if (platform::Rigidbody* body = rb.Get()) {
        body->isKinematic = false;
        body->useGravity = true;
    }
    if (platform::Collider* c = col.Get()) c->SetTrigger(false);
    const RunnerPort* runner = RunnerPort::Instance.Get();
    if (platform::Rigidbody* body = rb.Get()) body->velocity = {0.0f, 0.0f, -(runner ? runner->forwardSpeed() : 0.0f)};
    if (platform::Trace::Enabled()) platform::Trace::Emit("ball", {{"object", name()}, {"phase", "solid"}});
}

void ThrowBall::HitAlly(platform::GameObject& other) {
    // Every member the ball touches in the step of its first hit is lost, each once; it goes once that
    // step's contacts are all told (an object on its way out is told none), so no later step takes more.
    const long step = platform::Engine::Current().fixedStepCount();
    if (hitStep_ >= 0 && hitStep_ != step) return;
    if (std::find(hit_.begin(), hit_.end(), other.handle()) != hit_.end()) return;
    if (hitStep_ < 0) StartCoroutine(GoAfterTheStep());
    hitStep_ = step;
    hit_.push_back(other.handle());
    if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayEnemyHitSound();
    AllyCharacter* acc = other.GetComponentInParent<AllyCharacter>();
    if (RunnerPort* runner = RunnerPort::Instance.Get()) {
        // The runner's own character stays the crowd's leader: the crowd pays with its last member.
        if (acc && runner->GetAllyCount() > 0 && runner->leader() == acc) acc = nullptr;
        runner->RemoveAlly(acc, 1);
    }
    if (platform::Trace::Enabled()) platform::Trace::Emit("ball", {{"object", name()}, {"phase", "hit"}});
}

platform::Coroutine ThrowBall::GoAfterTheStep() {
    co_await platform::WaitForFixedUpdate();
    platform::Destroy(gameObject());
}

}  // namespace game
