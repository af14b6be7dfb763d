// BonusTile: one tile of the bonus zone after the finish line, on a trigger volume tagged "Bonus".
//
// On creation (Awake) the tile paints its own copy of its renderer's material with _SetColor, keeps that
// copy (every tile of a row can differ while they share one material file) and writes its label: "BONUS"
// when _IsBonusTile is set, otherwise the multiplier in the general decimal format followed by "X"
// ("1.4X"). The label is the world text on the tile (_Text, or the first active one on the tile or
// below it). Colour and label are applied only then: tools that change _SetColor or
// _Multiplier later (ColorPattern, TileChilds) show on the next load.
//
// The tile the crowd ends on blinks: AnimateTile, hosted by the runner, alternates the base and the
// lighter colour every 0.1 s of game time, base first, until the level is left.
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/core/coroutine.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/component.h"

namespace game {

// A number in the general decimal format: at most 7 significant digits, no trailing zeros ("1.4", "2").
std::string DecimalText(float value);
// The number that text reads as, for traces: 1.4 rather than the float's 1.39999998.
double DecimalValue(float value);

class BonusTile : public platform::Component {
public:
    bool isBonusTile = false;
    float multiplier = 1.0f;
    platform::Ref<platform::TextMesh> text;
    // Set on creation, not read from the scene: the tile's own material, the base colour read back from
    // it, the blink colour (the base's red, green and blue times 1.5, unclamped, alpha 1) and the renderer.
    platform::MaterialPtr instanceMat;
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
