/*
 * Turns the frame's touch edges into presses: a down stores the button it hits, and a lift presses
 * it only if a second hit test finds the same one.
 */
#include "platform/ui/button_taps.h"

#include "platform/input/input.h"
#include "platform/ui/button.h"

namespace platform {

void ButtonTaps::AddTo(Engine& engine) {
    if (!engine.System<ButtonTaps>()) engine.AddSystem(std::make_unique<ButtonTaps>(), SystemOrder::Buttons);
}

void ButtonTaps::SampleInput(const FrameInfo&) {
    const glm::vec2 screen(static_cast<float>(Input::screenWidth()), static_cast<float>(Input::screenHeight()));
    const std::vector<TouchEdge>& edges = Input::touchEdges();
    for (size_t i = 0; i < edges.size(); ++i) {
        const TouchEdge edge = edges[i];
        if (edge.down) {
            // Dividing by the screen size normalises the pixel position: on 540 x 960, (270, 240)
            // becomes (0.5, 0.25).
            pressed_ = Ref<Button>(Button::HitTest(edge.position / screen, screen));
            Button::SetHeld(pressed_.Get());
            continue;
        }
        if (Button* down = pressed_.Get())
            if (Button::HitTest(edge.position / screen, screen) == down) down->Press();
        pressed_.Reset();
        Button::SetHeld(nullptr);
    }
}

}  // namespace platform
