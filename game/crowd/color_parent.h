// ColorParent: a holder whose children are painted with one colour's material, 0.05 s after its first
// frame. Only children whose own active flag is set are painted (with everything active under them):
// mesh renderers get the material in their first slot, skinned renderers in every slot. It paints
// only; the characters it paints keep their colour names.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace game {

class ColorParent : public platform::Component {
public:
    std::string color;

    void Start() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Color", color);
    }
    // A colour name the table does not hold is reported when the scene loads.
    void Warnings(std::vector<std::string>& out) const;

private:
    void SetMat();
};

}  // namespace game
