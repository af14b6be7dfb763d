#include "game/obstacles/number_wall.h"

#include <algorithm>
#include <cmath>

#include "game/flow/runner_port.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace game {

void NumberWall::Start() {
    ShowNumber(text.Get(), count);
    mesh = GetComponentInChildren<platform::MeshRenderer>(false);
}

void NumberWall::ReduceCountInTime(float time, std::function<void()> act, bool destroy) {
    countdown_.sq = PulseMesh(mesh.Get());
    countdown_.finalCount = FinalCount(count);
    countdown_.act = std::move(act);
    countdown_.destroy = destroy;
    TraceCountdownStart("wall", *this, count, countdown_.finalCount);
    FadeMesh(mesh.Get(), time);
    platform::Ref<NumberWall> self = this;
    platform::Tweens::Count(
        count, countdown_.finalCount, time,
        [self](int value) {
            if (NumberWall* w = self.Get()) {
                w->count = value;
                ShowNumber(w->text.Get(), value);
                Flash();
            }
        },
        this)
        .OnComplete([self] {
            NumberWall* w = self.Get();
            if (!w) return;
            w->countdown_.sq.Kill();
            const bool breaks = w->countdown_.destroy && w->countdown_.finalCount == 0;
            TraceCountdownEnd("wall", *w, w->count, breaks);
            if (w->countdown_.act) w->countdown_.act();
            if (breaks) platform::Destroy(w->gameObject());
        });
    // The count has not moved yet: the wall takes its whole number from the crowd, whatever its size.
    StartCoroutine(RemoveAllies(time, count));
}

platform::Coroutine NumberWall::RemoveAllies(float time, int amount) {
    const float step = platform::Time::fixedDeltaTime();
    const auto ws = platform::WaitForSeconds(step);
    // One batch a step keeps the drops in pace with the count however large the number; the float
    // division gives 50 steps for 1 s of 0.02 s steps.
    const int frames = static_cast<int>(std::ceil(time / step));
    const int perFrame =
        frames <= 0 ? 1
                    : std::max(1, static_cast<int>(std::ceil(static_cast<float>(amount) / static_cast<float>(frames))));
    int i = 0;
    while (i < amount) {
        for (int k = 0; k < perFrame && i < amount; ++k, ++i)
            if (!TakeMember()) co_return;
        co_await ws;
    }
}

}  // namespace game
