// BonusTile: one tile of the bonus zone after the finish line, on a trigger volume tagged "Bonus". Shows
// its multiplier ("1.4X", or "BONUS") in its own copy of its material's colour; the tile the crowd ends
// on blinks (AnimateTile, hosted by the runner) and hands its multiplier to the level's completion.
#pragma once

#include "platform/core/color.h"
#include "platform/core/coroutine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

namespace game {

class BonusTile : public platform::Component {
public:
    bool isBonusTile = false;
    float multiplier = 1.0f;
    platform::Ref<platform::Text> text;
    platform::Color setColor = platform::Color::White();
    platform::Color color = platform::Color::White();
    platform::Color lighterColor = platform::Color::White();
    platform::Ref<platform::MeshRenderer> rend;

    void Awake() override;

    // Blinks between the base and the lighter colour every 0.1 s, without end (base first).
    platform::Coroutine AnimateTile();

    template <class V>
    void Fields(V& v) {
        v.Field("_IsBonusTile", isBonusTile);
        v.Field("_Multiplier", multiplier);
        v.Field("_Text", text);
        v.Field("_SetColor", setColor);
    }
};

}  // namespace game
