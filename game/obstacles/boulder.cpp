/*
 * Rolls a numbered ball along a fixed direction once the runner is near, then counts its number
 * down against the crowd. Update handles activation and rolling through the activated and move
 * flags. ReduceCountInTime clears move and starts things that run side by side: the count tween,
 * the mesh effects, the sounds and the member removal. The tween's completion ends the countdown,
 * calls the callback and may destroy the boulder.
 */
#include "game/obstacles/boulder.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/audio/sound_manager.h"
#include "game/flow/runner_port.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace game {

void Boulder::Start() {
    ShowNumber(text.Get(), count);
    mesh = GetComponentInChildren<platform::MeshRenderer>(false);
}

void Boulder::Update() {
    if (!activated) {
        const RunnerPort* runner = RunnerPort::Instance.Get();
        // Only z counts. At the default distance of 20, a boulder at z 50 starts when the runner
        // reaches z 30.
        if (runner && transform()->position().z - runner->transform()->position().z <= activateDistance) {
            move = true;
            // Stays set, so once the boulder has been activated, a later stop is not undone by
            // this test.
            activated = true;
        }
    }
    if (!move) return;
    // dir is not normalized, so its length scales the speed.
    const glm::vec3 step = dir * (speed * platform::Time::deltaTime());
    transform()->SetPosition(transform()->position() + step);
    // The ball turns by the distance it covers over its radius, about the axis across its path. Only
    // the mesh turns, so the label beside it stays upright.
    platform::MeshRenderer* m = mesh.Get();
    const float distance = glm::length(step);
    if (!m || distance <= 0.0f) return;
    platform::Transform* t = m->transform();
    // Takes the mesh to be one unit across before scaling: a y scale of 2 gives radius 1, and a
    // step of 0.2 then turns it 0.2 radians. The lower bound prevents a division by zero.
    const float radius = 0.5f * std::max(t->lossyScale().y, 1e-3f);
    const glm::vec3 axis = glm::normalize(glm::cross(transform()->up(), step));
    if (!std::isfinite(axis.x)) return;  // along its own up: nothing to roll on
    // The new turn multiplies from the left, so it is applied about the world axis whatever way
    // the ball already faces.
    t->SetRotation(glm::angleAxis(distance / radius, axis) * t->rotation());
}

void Boulder::ReduceCountInTime(float time, std::function<void()> act, bool destroy) {
    move = false;
    countdown_.sq = PulseMesh(mesh.Get());
    StartCoroutine(PlaySound(0.05f, 10));
    countdown_.finalCount = FinalCount(count);
    countdown_.act = std::move(act);
    countdown_.destroy = destroy;
    TraceCountdownStart("boulder", *this, count, countdown_.finalCount);
    FadeMesh(mesh.Get(), time);
    // The tween callbacks hold a Ref rather than a bare this, and do nothing once the boulder is
    // gone.
    platform::Ref<Boulder> self = this;
    platform::Tweens::Count(
        count, countdown_.finalCount, time,
        [self](int value) {
            if (Boulder* b = self.Get()) {
                b->count = value;
                ShowNumber(b->text.Get(), value);
                Flash();
            }
        },
        this)
        .OnComplete([self] {
            Boulder* b = self.Get();
            if (!b) return;
            b->countdown_.sq.Kill();
            const bool breaks = b->countdown_.destroy && b->countdown_.finalCount == 0;
            TraceCountdownEnd("boulder", *b, b->count, breaks);
            // Called before Destroy, so the callback still finds the boulder in place.
            if (b->countdown_.act) b->countdown_.act();
            if (breaks) platform::Destroy(b->gameObject());
        });
    // Passes the number from before the countdown, so the removal aims for the full count even as
    // the tween lowers it.
    StartCoroutine(RemoveAllies(time, count));
}

platform::Coroutine Boulder::PlaySound(float time, int count) {
    const auto ws = platform::WaitForSeconds(time);
    for (int i = 0; i < count; ++i) {
        // Looked up on each pass: without a sound manager the routine stays silent but keeps its
        // pace.
        if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayWallHitSound();
        co_await ws;
    }
}

platform::Coroutine Boulder::RemoveAllies(float time, int amount) {
    for (int i = 0; i < amount; ++i) {
        // The first member goes at once, and the routine ends early when none can be taken. With
        // time 1 and amount 20 the waits are 0.05 s; an amount of 0 never reaches the division.
        if (!TakeMember()) co_return;
        co_await platform::WaitForSeconds(time / static_cast<float>(amount));
    }
}

}  // namespace game
