/*
 * Scales the shot's step by the frame time, so its speed does not depend on the frame rate.
 */
#include "game/obstacles/bullet.h"

#include "platform/runtime/time.h"
#include "platform/scene/transform.h"

namespace game {

void Bullet::Update() {
    if (move) transform()->SetPosition(transform()->position() + dir * (speed * platform::Time::deltaTime()));
}

}  // namespace game
