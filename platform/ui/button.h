// Button: a screen area that calls component operations by name when pressed.
//
// Contract:
// - onClick holds calls bound in the scene file: a target object, a component type on it and the name
//   of an operation that type lists with v.Action(...). They run in order on Press().
// - A call that cannot run (no target, no such component on it, no such operation) is a load error of
//   the file that binds it (Validate), naming the call's JSON path. Should it break later (its target
//   destroyed), a press logs it and runs the other calls.
// - A press does nothing while the button is not interactable or not active and enabled.
// - `area` is the pressable rectangle in normalised screen coordinates (x, y from the top left, width,
//   height); the default covers the whole screen. Taps go to the last (topmost) active button they hit.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace platform {

struct ButtonCall {
    Ref<GameObject> target;
    std::string component;
    std::string method;

    // The component and operation the call runs, or null with `why` set ("target", "component" or
    // "method": the key at fault, then what is wrong).
    const ComponentAction* Find(Component*& component, std::string& key, std::string& why) const;

    template <class V>
    void Fields(V& v) {
        v.Field("target", target);
        v.Field("component", component);
        v.Field("method", method);
    }
};

class Button final : public Component {
public:
    bool interactable = true;
    glm::vec4 area{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<ButtonCall> onClick;

    // Returns whether the press was taken.
    bool Press();
    bool Contains(glm::vec2 normalisedPoint) const;
    // Checks every call of onClick once the file's references are resolved.
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("interactable", interactable);
        v.Field("area", area);
        v.Field("onClick", onClick);
    }

    // The topmost active, interactable button under a point of the active scene, or null.
    static Button* HitTest(glm::vec2 normalisedPoint);
    // The active button on the object with this name, or null.
    static Button* FindByObjectName(std::string_view objectName);
};

}  // namespace platform
