// BoxCollider: a box of `size` around `center`, in the object's local space.
//
// Contract: see collider.h. Scene files: {"type": "BoxCollider", "isTrigger": true, "center": [0, 0, 0],
// "size": [1, 1, 1]}; a negative size is a load error.
#pragma once

#include <string>

#include "platform/physics/collider.h"

namespace platform {

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};

    Bounds WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const override;
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("isTrigger", isTrigger);
        v.Field("center", center);
        v.Field("size", size);
    }

private:
    Shape shape() const override { return {center, size, 0}; }
};

}  // namespace platform
