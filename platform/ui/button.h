// Button: a screen area that calls component operations by name when pressed.
//
// Contract:
// - onClick holds calls bound in the scene file: a target object, a component type on it and the name
//   of an operation that type lists with v.Action(...). They run in order on Press().
// - A call that cannot run (no target, no such component on it, no such operation) is a load error of
//   the file that binds it (Validate), naming the call's JSON path. Should it break later (its target
//   destroyed), a press logs it and runs the other calls.
// - A press does nothing while the button is not interactable or not active and enabled.
// - The pressable rectangle: the object's interface rectangle when it has one (a RectTransform, or any
//   object under a Canvas: see canvas_layout.h), laid out on the screen the tap is on; otherwise `area`,
//   in normalised screen coordinates (x, y from the top left, width, height; the default covers the
//   whole screen). ScreenArea() gives the one in use in `area`'s terms. Taps go to the last (topmost)
//   active, interactable button they hit.
// - Taps press it through ButtonTaps (button_taps.h), which an enabled Button brings into its engine.
// - Held() is the button a finger went down on and has not yet lifted from (ButtonTaps tells it), so the
//   drawing can give it its pressed look: pressedColor tints it, disabledColor while not interactable.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/color.h"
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
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.6f};

    void OnEnable() override;

    // Returns whether the press was taken.
    bool Press();
    // The pressable rectangle on a screen of this size, normalised, x and y from the top left.
    glm::vec4 ScreenArea(glm::vec2 screenSize) const;
    bool Contains(glm::vec2 normalisedPoint, glm::vec2 screenSize = kDefaultScreen) const;
    // Checks every call of onClick once the file's references are resolved.
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("interactable", interactable);
        v.Field("area", area);
        v.Field("onClick", onClick);
        v.Field("pressedColor", pressedColor);
        v.Field("disabledColor", disabledColor);
    }

    // The topmost active button under a point of the active scene, or null when there is none or it is
    // not interactable (a greyed button still covers the buttons under it).
    static Button* HitTest(glm::vec2 normalisedPoint, glm::vec2 screenSize = kDefaultScreen);
    static Button* Held();
    static void SetHeld(Button* button);
    static constexpr glm::vec2 kDefaultScreen{540.0f, 960.0f};
    // The active button on the object with this name, or null.
    static Button* FindByObjectName(std::string_view objectName);
};

}  // namespace platform
