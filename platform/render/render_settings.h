// RenderSettings: the look of a scene's world: the sky gradient, the ambient light from sky and ground,
// fog toward the horizon colour, the blob shadows' darkness, the distance at which characters switch
// to their simpler mesh and how many of the nearest keep the detailed one, and the distance beyond
// which spheres and cylinders (the scenery's canopies and trunks) are drawn with fewer sides. One per scene (the first
// enabled one counts); without one, the defaults below.
#pragma once

#include "platform/core/color.h"
#include "platform/scene/component.h"

namespace platform {

struct RenderLook {
    Color skyTopColor{0x8E / 255.0f, 0xC9 / 255.0f, 1.0f, 1.0f};
    Color skyHorizonColor{0xE8 / 255.0f, 0xF4 / 255.0f, 1.0f, 1.0f};
    Color ambientSkyColor{0xCF / 255.0f, 0xE6 / 255.0f, 1.0f, 1.0f};
    Color ambientGroundColor{0x8A / 255.0f, 0x7F / 255.0f, 0x73 / 255.0f, 1.0f};
    bool fog = true;
    float fogStartDistance = 60.0f;
    float fogEndDistance = 160.0f;
    float shadowOpacity = 0.35f;
    float lodDistance = 22.0f;
    float detailDistance = 40.0f;
    int nearCharacters = 150;

    template <class V>
    void Fields(V& v) {
        v.Field("skyTopColor", skyTopColor);
        v.Field("skyHorizonColor", skyHorizonColor);
        v.Field("ambientSkyColor", ambientSkyColor);
        v.Field("ambientGroundColor", ambientGroundColor);
        v.Field("fog", fog);
        v.Field("fogStartDistance", fogStartDistance);
        v.Field("fogEndDistance", fogEndDistance);
        v.Field("shadowOpacity", shadowOpacity);
        v.Field("lodDistance", lodDistance);
        v.Field("detailDistance", detailDistance);
        v.Field("nearCharacters", nearCharacters);
    }
};

class RenderSettings final : public Component {
public:
    RenderLook look;

    void OnEnable() override;
    void OnDisable() override;
    // The look in force: the first enabled RenderSettings', or the defaults.
    static const RenderLook& Current();

    template <class V>
    void Fields(V& v) {
        look.Fields(v);
    }

private:
    int listIndex_ = -1;
};

}  // namespace platform
