/*
 * Wakes a turret when the runner comes near and then fires copies of a template bullet until the
 * runner is well past. Update only tests the distance and starts the StartShooting coroutine,
 * which calls Fire, waits and repeats.
 */
#include "game/obstacles/turret.h"

#include <fmt/format.h>

#include "game/flow/runner_port.h"
#include "game/obstacles/bullet.h"
#include "platform/core/log.h"
#include "platform/reflect/instantiate.h"
#include "platform/runtime/engine.h"

namespace game {

void Turret::Warnings(std::vector<std::string>& out) const {
    const platform::GameObject* templ = bullet.Get();
    if (!templ)
        out.push_back("/_Bullet: the turret has no bullet template and fires nothing");
    else if (!templ->GetComponent<Bullet>())
        out.push_back(
            fmt::format("/_Bullet: the bullet template {} has no Bullet, so the turret fires nothing", templ->name));
}

// The gap is signed, turret z minus runner z. With a distance of 20 and the turret at z = 50, a
// runner at 29 is too far, one at 30 wakes it, and one already past gives a negative gap and wakes
// it too.
void Turret::Update() {
    if (activated) return;
    const RunnerPort* runner = RunnerPort::Instance.Get();
    if (!runner || transform()->position().z - runner->transform()->position().z > activateDistance) return;
    // Set before the coroutine starts and not cleared here, so a turret runs one shooting loop.
    activated = true;
    StartCoroutine(StartShooting());
}

platform::Coroutine Turret::StartShooting() {
    while (true) {
        // Removal waits for the end of the frame, so this pass still fires its shot: the last one.
        const RunnerPort* runner = RunnerPort::Instance.Get();
        if (runner && runner->transform()->position().z - transform()->position().z >= 10.0f)
            platform::Destroy(gameObject());
        Fire();
        // The pause is drawn anew for each shot. After the Destroy above, the loop does not come
        // back from this wait.
        co_await platform::WaitForSeconds(shotDelay.random());
    }
}

// The template is checked at every shot, but the warning is logged once per turret. The shooting
// loop goes on regardless.
void Turret::Fire() {
    const platform::GameObject* templ = bullet.Get();
    if (!templ || !templ->GetComponent<Bullet>()) {
        if (!warned_) platform::Log::WarningF("The turret {} has no bullet template with a Bullet to fire", name());
        warned_ = true;
        return;
    }
    const glm::vec3 at = transform()->position();
    const platform::Transform* t = templ->transform();
    // Height and rotation come from the template, so moving it up or down aims the shots. The copy
    // gets no parent, which lets it outlive the turret.
    platform::GameObject* shot =
        platform::Instantiate(*templ, glm::vec3(at.x, t->position().y, at.z), t->rotation(), nullptr);
    if (!shot) return;
    // Direction and movement are set before the copy is switched on, so a bullet from an inactive
    // template is ready when it first becomes active.
    if (Bullet* b = shot->GetComponent<Bullet>()) {
        b->dir = {0.0f, 0.0f, -1.0f};
        b->move = true;
    }
    shot->SetActive(true);
    ++shots_;
}

}  // namespace game
