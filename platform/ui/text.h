// Text: a text label. Holds what it shows; drawing comes from the renderer.
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/scene/component.h"

namespace platform {

class Text final : public Component {
public:
    std::string text;
    Color color = Color::White();
    float fontSize = 32.0f;

    template <class V>
    void Fields(V& v) {
        v.Field("text", text);
        v.Field("color", color);
        v.Field("fontSize", fontSize);
    }
};

}  // namespace platform
