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
    const glm::vec3& size() const { return size_; }
    void SetSize(const glm::vec3& size) { Set(size_, size); }

    Bounds WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const override;
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("isTrigger", isTrigger_);
        v.Field("center", center_);
        v.Field("size", size_);
    }

private:
    Shape shape() const override { return {center_, size_, 0}; }

    glm::vec3 size_{1.0f};
};

}  // namespace platform
