/*
 * Numbers and spaces a row of child tiles in a single pass, carrying a running position and a
 * running tenfold multiplier from child to child.
 */
#include "game/finish/tile_childs.h"

#include <cmath>

#include "game/finish/bonus_tile.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {

float TileMultiplier(float tenfold) {
    // For 14 the float quotient is about 1.39999998; times ten in double and rounded it is 14
    // again, giving 1.4.
    const float m = tenfold / 10.0f;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(m) * 10.0) / 10.0);
}

void TileChilds::Update() {
    if (!set) return;
    set = false;
    multiplier = 10.0f;
    multiStep = 2.0f;
    const glm::vec3 at = transform()->position();
    newPos = {at.x, at.y, 0.0f};
    for (platform::Transform* child : transform()->children()) {
        child->SetLocalPosition(newPos);
        const float m = TileMultiplier(multiplier);
        if (BonusTile* tile = child->GetComponent<BonusTile>()) {
            tile->multiplier = m;
            child->gameObject()->name = "Bonus_" + DecimalText(m);
        } else {
            platform::Log::ErrorF("{}: the tile {} has no BonusTile to number", name(), child->gameObject()->name);
        }
        // Both advance even past a child without a BonusTile, so its place in the numbering stays
        // empty.
        newPos.z += zDist;
        multiplier += multiStep;
    }
}

}  // namespace game
