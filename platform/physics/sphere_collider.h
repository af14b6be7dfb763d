// SphereCollider: a ball of `radius` around `center`, in the object's local space. Its world radius
// grows with the largest of the object's world scales.
//
// Contract: see collider.h. Scene files: {"type": "SphereCollider", "isTrigger": false, "center": [0, 0, 0],
// "radius": 0.5}; a negative radius is a load error.
#pragma once

#include <string>

#include "platform/physics/collider.h"

namespace platform {

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius) { Set(radius_, radius); }

    Bounds WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const override;
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("isTrigger", isTrigger_);
        v.Field("center", center_);
        v.Field("radius", radius_);
    }

private:
    Shape shape() const override { return {center_, {radius_, 0.0f, 0.0f}, 0}; }

    float radius_ = 0.5f;
};

}  // namespace platform
