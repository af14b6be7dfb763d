// Input: the one recordable queue every finger, mouse and key goes through, and this frame's view of it.
//
// Contract:
// - Anything (the SDL window, a headless script, a test) pushes InputEvents with Input::Push at any time
//   on the main thread; the engine's input step (frame step 2, before Update) takes everything pushed so
//   far, so an event is seen in exactly one frame, and Update code reacts to it in that same frame.
// - Two pixel spaces, both Input::screenWidth() x screenHeight() pixels:
//   window pixels (InputEvent::position, Button areas): from the top left, y growing downward, as devices
//   report them; touch pixels (Touch::position, deltaPosition): from the bottom left, y growing upward,
//   so a finger moving toward the top of the screen has a positive y delta. ToTouchPixels is the one
//   place that turns one into the other; nothing else flips y.
// - Touch 0 is the first finger (the mouse's left button on desktop); further fingers are not followed.
//   Its phase reads Began in the frame its down event arrived, Moved in a frame that moved it,
//   Stationary in a frame that did not, Ended in the frame of its up event, then it is gone. The frame it
//   began reads the touch where it went down: moves (and a lift elsewhere) that arrive in that frame wait
//   for the next one, with the events behind them, so a quick flick that one slow frame holds whole still
//   reads as its full movement. A down and an up in the same frame give Began now and Ended in the next
//   frame, so no tap is lost.
// - Keys: GetKeyDown is true in the frame the key went down, GetKey while it is held.
// - touchEdges() lists touch 0's downs and lifts that this frame's step took, in the order it took them
//   (window pixels); the canvas (platform/ui) presses its buttons by them, in the same input phase.
//   Input knows nothing of what is under a finger.
// - Input is an engine system that whoever sets up the engine adds, at SystemOrder::Input (GameSession
//   does it for the game; a test that feeds input adds its own):
//       engine.AddSystem(std::make_unique<Input>(), SystemOrder::Input);
//   The static calls use the current engine's one. Without it, reads give no touch, no key and the
//   default screen size, and Push or SetScreenSize report an error (the event is lost).
#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/runtime/engine.h"

namespace platform {

enum class Key { Up, Down, Left, Right, Escape, Space, Count };

// Lower case: the names a replay file writes for its keys.
template <>
struct EnumNames<Key> {
    static constexpr EnumName<Key> values[] = {{Key::Up, "up"},       {Key::Down, "down"},     {Key::Left, "left"},
                                               {Key::Right, "right"}, {Key::Escape, "escape"}, {Key::Space, "space"}};
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct InputEvent {
    enum class Kind { TouchDown, TouchMove, TouchUp, KeyDown, KeyUp };
    Kind kind = Kind::TouchDown;
    glm::vec2 position{0.0f};  // window pixels (y down)
    Key key = Key::Up;
};

// Touch 0 going down or lifting, as one frame's input step took it.
struct TouchEdge {
    bool down = true;
    glm::vec2 position{0.0f};  // window pixels (y down)
};

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};       // touch pixels (y up)
    glm::vec2 deltaPosition{0.0f};  // since the last frame, touch pixels
};

class Input : public EngineSystem {
public:
    Input();
    ~Input() override;

    // The current engine's input system, or null when none was added.
    static Input* Find();

    static void Push(const InputEvent& event);
    static int touchCount();
    static Touch GetTouch(int index);
    static bool GetKeyDown(Key key);
    static bool GetKey(Key key);
    static int screenWidth();
    static int screenHeight();
    static void SetScreenSize(int width, int height);
    // The downs and lifts of touch 0 this frame's step took, in order; empty without an input system.
    static const std::vector<TouchEdge>& touchEdges();
    // Window pixels (y down) to touch pixels (y up) on the current screen.
    static glm::vec2 ToTouchPixels(glm::vec2 windowPixels);

    void SampleInput(const FrameInfo& frame) override;

private:
    static const Input& Reading();  // the current one, or an idle one when none was added
    // Events not yet taken, from queueHead_ on; the list empties once all are taken, so its room is
    // reused and a frame's events cost no allocation.
    std::vector<InputEvent> queue_;
    size_t queueHead_ = 0;
    bool touching_ = false;
    bool pendingEnd_ = false;
    Touch touch_;
    glm::vec2 lastPosition_{0.0f};
    bool keys_[static_cast<int>(Key::Count)] = {};
    bool keysDown_[static_cast<int>(Key::Count)] = {};
    std::vector<TouchEdge> edges_;
    int width_ = 540, height_ = 960;
};

}  // namespace platform
