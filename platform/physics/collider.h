// Collider: the base of the box, sphere and capsule colliders.
//
// Contract:
// - A collider takes part in physics exactly while it is enabled and its object is active in the
//   hierarchy (and not destroyed): it joins the world in OnEnable and leaves it in OnDisable. Leaving
//   ends every contact it had, with OnTriggerExit to the other side at once (see physics.h).
// - `isTrigger` picks a trigger volume (contacts only) or a solid (bodies rest on it, collisions).
// - Its shape sits at `center` in the object's local space and follows the object's world pose; physics
//   checks the world-space axis-aligned box around the placed shape (bounds()).
// - Settings change only through their setters, which tell the world: a collider whose settings and
//   transform stay as they are costs a physics step nothing. Physics sees a change from its next step;
//   queries see it at once.
// - attachedRigidbody() is the nearest enabled Rigidbody on the object or an ancestor, or null.
#pragma once

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace platform {

class Rigidbody;
class PhysicsWorld;

// A world-space axis-aligned box.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size on each axis

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    // True when the two boxes share some volume (touching faces do not count).
    bool Intersects(const Bounds& other) const;
};

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    const glm::vec3& center() const { return center_; }
    void SetCenter(const glm::vec3& center);

    Rigidbody* attachedRigidbody() const;
    // The world box around the shape as the transforms stand now.
    Bounds bounds() const;

    // The world box of the shape for a world frame whose columns are the object's scaled local axes.
    virtual Bounds WorldBounds(const glm::mat3& axes, const glm::vec3& origin) const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The settings the world box is made from besides the pose, as plain numbers (unused ones 0): the
    // world keeps the last ones it saw and makes the box again only when they or the pose change.
    struct Shape {
        glm::vec3 center{0.0f};
        glm::vec3 size{0.0f};
        int direction = 0;
    };
    virtual Shape shape() const = 0;

    // Sets a setting and tells the world when it differs (a NaN always does).
    template <class T>
    void Set(T& setting, const T& value) {
        if (setting == value) return;
        setting = value;
        SettingsChanged();
    }
    void SettingsChanged();

    bool isTrigger_ = false;
    glm::vec3 center_{0.0f};

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    int proxy_ = -1;  // the world's slot while the collider takes part
};

}  // namespace platform
