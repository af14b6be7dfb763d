#include "game/finish/coin.h"

#include "game/audio/sound_manager.h"
#include "game/flow/game_controller.h"
#include "game/flow/runner_port.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"

namespace game {

void Coin::OnTriggerEnter(platform::Collider& other) {
    // Two volumes in one step, or the same one again before the coin is gone: the flag keeps it to one.
    if (triggered || !other.CompareTag("Player")) return;
    Collect();
}

void Coin::Collect() {
    triggered = true;
    GameController* session = GameController::Instance.Get();
    if (LevelScreens* ui = session ? session->uiManager.Get() : nullptr) ui->AnimateCoinInGP(transform()->position());
    if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayItemCollectSound();
    if (RunnerPort* player = RunnerPort::Instance.Get()) player->CoinAcquired(1);
    platform::Destroy(gameObject());
}

}  // namespace game
