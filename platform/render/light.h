// Light: the sun. A directional light shining along its object's forward (+z) axis; the first enabled
// one lights the scene (without one, the sun of RenderSettings' defaults shines from above-front-left).
// Surfaces get a wrapped diffuse term (no black sides) on top of the sky/ground ambient.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/scene/component.h"

namespace platform {

class Light final : public Component {
public:
    Color color = Color::White();
    float intensity = 1.0f;

    void OnEnable() override;
    void OnDisable() override;
    static Light* main();

    template <class V>
    void Fields(V& v) {
        v.Field("color", color);
        v.Field("intensity", intensity);
    }

private:
    int listIndex_ = -1;
};

}  // namespace platform
