#include "game/obstacles/boulder.h"

#include <algorithm>

#include "game/audio/sound_manager.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"

namespace game {

void Boulder::Start() {
    ShowCount();
    mesh = GetComponentInChildren<platform::MeshRenderer>(false);
}

void Boulder::ShowCount() {
    if (platform::Text* label = text.Get()) label->text = std::to_string(count);
}

void Boulder::Update() {
    if (!activated) {
        const PlayerController* runner = PlayerController::Instance.Get();
        if (runner && transform()->position().z - runner->transform()->position().z <= activateDistance) {
            move = true;
            activated = true;
        }
    }
    if (move) transform()->SetPosition(transform()->position() + dir * (speed * platform::Time::deltaTime()));
}

void Boulder::ReduceCountInTime(float time, std::function<void()> act, bool destroy) {
    using platform::Tweens;
    move = false;
    if (platform::MeshRenderer* m = mesh.Get()) {
        platform::Transform* t = m->transform();
        const glm::vec3 s = t->localScale();
        countdown_.sq = Tweens::NewSequence();
        countdown_.sq.Append(Tweens::Scale(t, s * 0.95f, 0.05f)).Append(Tweens::Scale(t, s, 0.05f)).SetLoops(-1);
    }
    StartCoroutine(PlaySound(0.05f, 10));
    const PlayerController* runner = PlayerController::Instance.Get();
    countdown_.finalCount = std::max(0, count - (runner ? runner->GetAllyCount() : 0));
    countdown_.act = std::move(act);
    countdown_.destroy = destroy;
    if (platform::Trace::Enabled())
        platform::Trace::Emit("countdown", {{"object", name()}, {"count", count}, {"final", countdown_.finalCount}});
    platform::Ref<Boulder> self = this;
    Tweens::Count(
        count, countdown_.finalCount, time,
        [self](int value) {
            if (Boulder* b = self.Get()) {
                b->count = value;
                b->ShowCount();
                GameController* session = GameController::Instance.Get();
                if (UIManager* ui = session ? session->uiManager.Get() : nullptr) ui->OnWrongColorCollected();
            }
        },
        this)
        .OnComplete([self] {
            Boulder* b = self.Get();
            if (!b) return;
            b->countdown_.sq.Kill();
            if (b->countdown_.act) b->countdown_.act();
            if (b->countdown_.destroy && b->countdown_.finalCount == 0) platform::Destroy(b->gameObject());
        });
    StartCoroutine(RemoveAllies(time, count));
}

platform::Coroutine Boulder::PlaySound(float time, int count) {
    for (int i = 0; i < count; ++i) {
        if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayWallHitSound();
        co_await platform::WaitForSeconds(time);
    }
}

platform::Coroutine Boulder::RemoveAllies(float time, int amount) {
    for (int i = 0; i < amount; ++i) {
        if (PlayerController* runner = PlayerController::Instance.Get()) {
            runner->OnCountDecreased(1, true);
            runner->DropAllies(1);
        }
        co_await platform::WaitForSeconds(time / static_cast<float>(amount));
    }
}

}  // namespace game
