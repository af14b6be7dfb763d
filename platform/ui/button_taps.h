// ButtonTaps: the canvas's side of a tap. Reads the touch downs and lifts the input step took this
// frame and presses the button a finger went down and lifted on.
//
// Contract:
// - A down holds the topmost interactable button under it (Button::HitTest; Button::Held until the
//   lift); a lift on that same button presses it. Downs and lifts are taken in the order input took
//   them, so a tap whose down and lift came in one frame presses in that frame.
// - The engine gets one at SystemOrder::Buttons the first time a Button is enabled in it, so whoever
//   sets up an engine with input needs nothing more for its buttons to be pressed.
#pragma once

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"

namespace platform {

class Button;

class ButtonTaps final : public EngineSystem {
public:
    // Adds one to `engine` unless it has one.
    static void AddTo(Engine& engine);

    void SampleInput(const FrameInfo& frame) override;

private:
    Ref<Button> pressed_;  // the button the finger went down on
};

}  // namespace platform
