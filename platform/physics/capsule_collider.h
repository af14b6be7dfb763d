// CapsuleCollider: a capsule of total `height` (end cap to end cap) and `radius` around `center`,
// lying along the local axis `direction` (0 x, 1 y, 2 z). The scale along that axis stretches the height;
// the larger of the other two stretches the radius. A height below twice the radius is a ball.
//
// Contract: see collider.h. Scene files: {"type": "CapsuleCollider", "isTrigger": true, "center": [0, 1, 0],
// "radius": 0.5, "height": 2, "direction": 1}; a negative size or a direction outside 0..2 is a load error.
#pragma once

#include <string>

#include "platform/physics/collider.h"

namespace platform {

class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius) { Set(radius_, radius); }
    float height() const { return height_; }
    void SetHeight(float height) { Set(height_, height); }
    int direction() const { return direction_; }
    void SetDirection(int direction) { Set(direction_, direction); }

    Bounds WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const override;
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("isTrigger", isTrigger_);
        v.Field("center", center_);
        v.Field("radius", radius_);
        v.Field("height", height_);
        v.Field("direction", direction_);
    }

private:
    Shape shape() const override { return {center_, {radius_, height_, 0.0f}, direction_}; }

    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace platform
