// Input: the one recordable queue every finger, mouse and key goes through, and this frame's view of it.
//
// Contract:
// - Anything (the SDL window, a headless script, a test) pushes InputEvents with Input::Push at any time
//   on the main thread; the engine's input step (frame step 2) takes everything pushed so far, so an event
//   is seen in exactly one frame.
// - Touch 0 is the first finger (the mouse on desktop). Its phase reads Began in the frame its down event
//   arrived, Moved/Stationary while held, Ended in the frame of its up event, then it is gone. A down and
//   an up in the same frame give Began now and Ended in the next frame, so no tap is lost.
// - Keys: GetKeyDown is true in the frame the key went down, GetKey while it is held.
// - Taps (down and up on the same button) press the topmost interactable Button under the finger.
// - Positions are pixels from the top left of a screen of Input::screenWidth() x screenHeight().
#pragma once

#include <deque>
#include <glm/glm.hpp>
#include <vector>

#include "platform/runtime/engine.h"

namespace platform {

enum class Key { Up, Down, Left, Right, Escape, Space, Count };
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct InputEvent {
    enum class Kind { TouchDown, TouchMove, TouchUp, KeyDown, KeyUp };
    Kind kind = Kind::TouchDown;
    glm::vec2 position{0.0f};
    Key key = Key::Up;
};

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
};

class Input : public EngineSystem {
public:
    // The input system of the current engine (created and attached on first use).
    static Input& Instance();

    static void Push(const InputEvent& event);
    static int touchCount();
    static Touch GetTouch(int index);
    static bool GetKeyDown(Key key);
    static bool GetKey(Key key);
    static int screenWidth();
    static int screenHeight();
    static void SetScreenSize(int width, int height);

    void SampleInput() override;
    ~Input() override;

private:
    explicit Input(Engine& engine);
    Engine* engine_;
    std::deque<InputEvent> queue_;
    bool touching_ = false;
    bool pendingEnd_ = false;
    Touch touch_;
    glm::vec2 lastPosition_{0.0f};
    bool keys_[static_cast<int>(Key::Count)] = {};
    bool keysDown_[static_cast<int>(Key::Count)] = {};
    Ref<Component> pressedButton_;
    int width_ = 540, height_ = 960;
};

}  // namespace platform
