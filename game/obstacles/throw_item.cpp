/*
 * Launches an item, holds its velocity by rewriting it each frame, and shakes the camera once at a
 * wall.
 */
#include "game/obstacles/throw_item.h"

#include "game/flow/game_controller.h"
#include "game/runner/camera_shake.h"

namespace game {

void ThrowItem::Awake() { rb = GetComponent<platform::Rigidbody>(); }

void ThrowItem::Update() {
    if (!setVel) return;
    if (platform::Rigidbody* body = rb.Get()) body->velocity = vel;
}

void ThrowItem::GoToObstacle(platform::GameObject* t, const glm::vec3& velocity) {
    vel = velocity;
    setVel = true;
    if (t) {
        const glm::vec3 at = t->transform()->position();
        // Only x is forced to the centre: a target at (3, 1, 40) puts the item at (0, 1, 40).
        transform()->SetPosition({0.0f, at.y, at.z});
    }
    if (platform::Rigidbody* body = rb.Get()) body->velocity = vel;
}

void ThrowItem::OnCollisionEnter(const platform::Collision& collision) {
    if (shaked) return;
    const platform::GameObject* other = collision.gameObject();
    if (!other || !other->CompareTag("Wall")) return;
    const GameController* session = GameController::Instance.Get();
    if (CameraShake* shake = session ? session->camShake.Get() : nullptr) shake->shakeDuration = 0.2f;
    // Set even when no camera shake was found, so the first wall hit uses up the only chance.
    shaked = true;
}

}  // namespace game
