#include "game/obstacles/number_wall.h"

#include <algorithm>
#include <cmath>

#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"

namespace game {

namespace {

void Flash() {
    GameController* session = GameController::Instance.Get();
    if (UIManager* ui = session ? session->uiManager.Get() : nullptr) ui->OnWrongColorCollected();
}

}  // namespace

void NumberWall::Start() {
    ShowCount();
    mesh = GetComponentInChildren<platform::MeshRenderer>(false);
}

void NumberWall::ShowCount() {
    if (platform::Text* label = text.Get()) label->text = std::to_string(count);
}

void NumberWall::ReduceCountInTime(float time, std::function<void()> act, bool destroy) {
    using platform::Tweens;
    if (platform::MeshRenderer* m = mesh.Get()) {
        platform::Transform* t = m->transform();
        const glm::vec3 s = t->localScale();
        countdown_.sq = Tweens::NewSequence();
        countdown_.sq.Append(Tweens::Scale(t, s * 0.95f, 0.05f)).Append(Tweens::Scale(t, s, 0.05f)).SetLoops(-1);
    }
    const PlayerController* runner = PlayerController::Instance.Get();
    countdown_.finalCount = std::max(0, count - (runner ? runner->GetAllyCount() : 0));
    countdown_.act = std::move(act);
    countdown_.destroy = destroy;
    if (platform::Trace::Enabled())
        platform::Trace::Emit("countdown", {{"object", name()}, {"count", count}, {"final", countdown_.finalCount}});
    platform::Ref<NumberWall> self = this;
    Tweens::Count(
        count, countdown_.finalCount, time,
        [self](int value) {
            if (NumberWall* w = self.Get()) {
                w->count = value;
                w->ShowCount();
                Flash();
            }
        },
        this)
        .OnComplete([self] {
            NumberWall* w = self.Get();
            if (!w) return;
            w->countdown_.sq.Kill();
            if (w->countdown_.act) w->countdown_.act();
            if (w->countdown_.destroy && w->countdown_.finalCount == 0) platform::Destroy(w->gameObject());
        });
    StartCoroutine(RemoveAllies(time, count));
}

platform::Coroutine NumberWall::RemoveAllies(float time, int amount) {
    const float step = platform::Time::fixedDeltaTime();
    const int frames = static_cast<int>(std::ceil(time / step));
    const int perFrame =
        frames <= 0 ? 1
                    : std::max(1, static_cast<int>(std::ceil(static_cast<float>(amount) / static_cast<float>(frames))));
    int i = 0;
    while (i < amount) {
        for (int k = 0; k < perFrame && i < amount; ++k, ++i) {
            if (PlayerController* runner = PlayerController::Instance.Get()) {
                runner->OnCountDecreased(1, true);
                runner->DropAllies(1);
            }
        }
        co_await platform::WaitForSeconds(step);
    }
}

}  // namespace game
