// ColorChanger: a trigger volume (tagged "ColorChanger") that switches the crowd to its colour when the
// runner passes through it. The runner's contact dispatch reads `_Color`.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace game {

class ColorChanger : public platform::Component {
public:
    std::string color;

    template <class V>
    void Fields(V& v) {
        v.Field("_Color", color);
    }
    // A colour name the table does not hold is reported when the scene loads.
    void Warnings(std::vector<std::string>& out) const;
};

}  // namespace game
