#include "game/finish/color_pattern.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/finish/bonus_tile.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {

namespace {

// Every enabled BonusTile on `object` and below it, depth first, on paths of objects whose own flags are
// on: the tools run on switched-off level templates, where nothing is active in the hierarchy.
void CollectTiles(const platform::GameObject& object, std::vector<platform::Ref<BonusTile>>& out) {
    std::vector<BonusTile*> own;
    object.GetComponents(own);
    for (BonusTile* tile : own)
        if (tile->enabled()) out.emplace_back(tile);
    for (platform::Transform* child : object.transform()->children())
        if (child->gameObject()->activeSelf()) CollectTiles(*child->gameObject(), out);
}

platform::Color Lerp(const platform::Color& a, const platform::Color& b, float t) {
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), a.a + t * (b.a - a.a)};
}

}  // namespace

bool ColorPattern::Validate(std::string& error) const {
    if (tilesPerColor >= 1) return true;
    error = fmt::format("_TilesPerColor must be at least 1, got {}", tilesPerColor);
    return false;
}

void ColorPattern::Update() {
    if (!setColors) return;
    setColors = false;
    if (colors.size() < 2) {
        platform::Log::Info("Set Atleast 2 Colors");
        return;
    }
    if (tilesPerColor < 1) {
        // A group of no tiles would divide by zero (set from code; a scene cannot load with it).
        platform::Log::ErrorF("{}: _TilesPerColor must be at least 1, got {}", name(), tilesPerColor);
        return;
    }
    tiles.clear();
    CollectTiles(*gameObject(), tiles);
    size_t c = 0;
    int i = 0;
    for (const auto& ref : tiles) {
        const float t = std::clamp(static_cast<float>(i) / static_cast<float>(tilesPerColor), 0.0f, 1.0f);
        ref->setColor = Lerp(colors[c], colors[c + 1], t);
        if (++i == tilesPerColor) {
            i = 0;
            c = c + 2 < colors.size() ? c + 1 : 0;
        }
    }
}

}  // namespace game
