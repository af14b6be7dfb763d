// Instantiate: copies of an object and its whole subtree at run time (templates, spawners, pools).
//
// Contract:
// - The copy is built into the parent's scene, else the original's, else the active scene, under a root
//   that stays switched off while it is built. It gets each object's name (the root's with "(Clone)"),
//   tag, layer, own active flag, local transform, child order, and every component with its enabled flag
//   and its listed fields (the type's Fields; see scene/component_type.h). A component type without a field list is
//   created with its defaults.
// - References that point at an object or component inside the original subtree point at the matching
//   copy; references to anything outside stay as they were.
// - Only then is the root switched to the original's own active flag, so every Awake and OnEnable of the
//   copy runs after all references are remapped and before Instantiate returns. No Start runs before the
//   engine's next step. A template kept switched off therefore gives a switched-off copy.
// - Placement: with no parent the copy sits at the root with the original's world position and rotation;
//   under a parent it keeps the original's local values (worldPositionStays=false) or its world pose
//   (true). The position/rotation form places the copy at that world pose. Scale is the original's local
//   scale.
// - Main thread only. Returns null (with a logged error) only when nothing could be made.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <type_traits>

#include "platform/scene/game_object.h"

namespace platform {

GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);

namespace detail {
// Clones the component's object and returns the copy's matching component.
Component* InstantiateComponent(const Component& component, Transform* parent);
}  // namespace detail

// Clones the component's whole object and returns the clone's matching component.
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr) {
    static_assert(std::is_base_of_v<Component, T>, "Instantiate copies GameObjects or components");
    return static_cast<T*>(detail::InstantiateComponent(component, parent));
}

}  // namespace platform
