// ColorPlatform: a stretch of track of one colour, on or under a trigger volume tagged "ColorPlatform".
// While the runner stands in that volume its crowd gains members when the colours match exactly and
// loses them otherwise (the runner's contact stay). `_Rend` is taken on creation for the level's
// painting; nothing in play reads it.
#pragma once

#include <string>
#include <vector>

#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"

namespace game {

class ColorPlatform : public platform::Component {
public:
    std::string color;
    platform::Ref<platform::MeshRenderer> rend;

    void Awake() override { rend = GetComponentInChildren<platform::MeshRenderer>(false); }

    template <class V>
    void Fields(V& v) {
        v.Field("_Color", color);
    }
    // A colour name the table does not hold is reported when the scene loads.
    void Warnings(std::vector<std::string>& out) const;
};

}  // namespace game
