#include "game/finish/bonus_tile.h"

#include <fmt/format.h>

#include <locale>
#include <sstream>

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"

namespace game {

std::string DecimalText(float value) { return fmt::format("{:.7g}", value); }

double DecimalValue(float value) {
    // Read back whatever the user's locale says a decimal point is.
    std::istringstream in(DecimalText(value));
    in.imbue(std::locale::classic());
    double out = value;
    in >> out;
    return out;
}

void BonusTile::Awake() {
    if (!text) text = GetComponentInChildren<platform::TextMesh>(false);
    rend = GetComponent<platform::MeshRenderer>();
    if (platform::MeshRenderer* r = rend.Get()) {
        // The renderer's own copy, so that the tiles of a row can differ though they name one material.
        platform::Material& own = r->material();
        own.mainColor = setColor;
        color = own.mainColor;
        instanceMat = r->sharedMaterials.front();
    } else {
        color = setColor;
    }
    lighterColor = {color.r * 1.5f, color.g * 1.5f, color.b * 1.5f, 1.0f};
    if (platform::TextMesh* label = text.Get()) label->text = isBonusTile ? "BONUS" : DecimalText(multiplier) + "X";
}

platform::Coroutine BonusTile::AnimateTile() {
    // Hosted by the runner: the tile may go before its host does, and the material outlives neither.
    platform::Ref<BonusTile> self = this;
    if (platform::Trace::Enabled())
        platform::Trace::Emit("tile", {{"object", name()}, {"multiplier", DecimalValue(multiplier)}});
    for (long k = 0;; ++k) {
        BonusTile* tile = self.Get();
        if (!tile) co_return;
        if (platform::Material* m = tile->instanceMat.get())
            m->mainColor = k % 2 == 0 ? tile->color : tile->lighterColor;
        co_await platform::WaitForSeconds(0.1f);
    }
}

}  // namespace game
