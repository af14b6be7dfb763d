#include "game/finish/bonus_tile.h"

#include <fmt/format.h>

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"

namespace game {

void BonusTile::Awake() {
    if (!text) text = GetComponentInChildren<platform::Text>(false);
    rend = GetComponent<platform::MeshRenderer>();
    if (platform::MeshRenderer* r = rend.Get()) {
        platform::Material& own = r->material();
        own.mainColor = setColor;
        color = own.mainColor;
    } else {
        color = setColor;
    }
    lighterColor = {color.r * 1.5f, color.g * 1.5f, color.b * 1.5f, 1.0f};
    if (platform::Text* label = text.Get()) label->text = isBonusTile ? "BONUS" : fmt::format("{:.7g}X", multiplier);
}

platform::Coroutine BonusTile::AnimateTile() {
    // Hosted by the runner: the tile may go before its host does.
    platform::Ref<BonusTile> self = this;
    if (platform::Trace::Enabled()) platform::Trace::Emit("tile", {{"object", name()}, {"multiplier", multiplier}});
    for (long k = 0;; ++k) {
        BonusTile* tile = self.Get();
        if (!tile) co_return;
        if (platform::MeshRenderer* r = tile->rend.Get())
            r->material().mainColor = k % 2 == 0 ? tile->color : tile->lighterColor;
        co_await platform::WaitForSeconds(0.1f);
    }
}

}  // namespace game
