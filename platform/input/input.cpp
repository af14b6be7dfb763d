#include "platform/input/input.h"

#include "platform/ui/button.h"

namespace platform {

Input& Input::Instance() {
    Engine& engine = Engine::Current();
    if (Input* input = engine.FindSystem<Input>()) return *input;
    return engine.AdoptSystem(std::unique_ptr<Input>(new Input(engine)));
}

Input::Input(Engine& engine) : engine_(&engine) { (void)engine_; }
Input::~Input() = default;

void Input::Push(const InputEvent& event) { Instance().queue_.push_back(event); }

void Input::SampleInput() {
    for (bool& k : keysDown_) k = false;
    // Move last frame's touch on by one phase.
    if (touching_) {
        if (pendingEnd_) {
            touch_.phase = TouchPhase::Ended;  // its up came in the frame it began
            pendingEnd_ = false;
        } else if (touch_.phase == TouchPhase::Ended) {
            touching_ = false;
        } else {
            touch_.phase = TouchPhase::Stationary;
        }
        touch_.deltaPosition = {0.0f, 0.0f};
    }
    const glm::vec2 screen(static_cast<float>(width_), static_cast<float>(height_));
    while (!queue_.empty()) {
        const InputEvent e = queue_.front();
        bool touchBusy = touching_ && (touch_.phase == TouchPhase::Began || touch_.phase == TouchPhase::Ended);
        switch (e.kind) {
            case InputEvent::Kind::TouchDown:
                // One touch phase change per frame: a new touch waits until the last one is over.
                if (touching_ && (touchBusy || pendingEnd_)) return;
                touching_ = true;
                touch_ = Touch{0, TouchPhase::Began, ToTouchPixels(e.position), {0.0f, 0.0f}};
                pressedButton_ = Button::HitTest(e.position / screen);
                break;
            case InputEvent::Kind::TouchMove: {
                if (!touching_ || touch_.phase == TouchPhase::Ended || pendingEnd_) break;
                const glm::vec2 at = ToTouchPixels(e.position);
                touch_.deltaPosition += at - touch_.position;
                touch_.position = at;
                if (touch_.phase != TouchPhase::Began) touch_.phase = TouchPhase::Moved;
                break;
            }
            case InputEvent::Kind::TouchUp: {
                if (!touching_ || touch_.phase == TouchPhase::Ended || pendingEnd_) break;
                const glm::vec2 at = ToTouchPixels(e.position);
                touch_.deltaPosition += at - touch_.position;
                touch_.position = at;
                if (touch_.phase == TouchPhase::Began)
                    pendingEnd_ = true;
                else
                    touch_.phase = TouchPhase::Ended;
                if (auto* down = static_cast<Button*>(pressedButton_.Get()))
                    if (Button::HitTest(e.position / screen) == down) down->Press();
                pressedButton_.Reset();
                break;
            }
            case InputEvent::Kind::KeyDown:
                keys_[static_cast<int>(e.key)] = true;
                keysDown_[static_cast<int>(e.key)] = true;
                break;
            case InputEvent::Kind::KeyUp:
                keys_[static_cast<int>(e.key)] = false;
                break;
        }
        queue_.pop_front();
    }
}

int Input::touchCount() {
    Input& in = Instance();
    return in.touching_ ? 1 : 0;
}

Touch Input::GetTouch(int index) {
    Input& in = Instance();
    return index == 0 && in.touching_ ? in.touch_ : Touch{};
}

bool Input::GetKeyDown(Key key) { return Instance().keysDown_[static_cast<int>(key)]; }
bool Input::GetKey(Key key) { return Instance().keys_[static_cast<int>(key)]; }
int Input::screenWidth() { return Instance().width_; }
int Input::screenHeight() { return Instance().height_; }
glm::vec2 Input::ToTouchPixels(glm::vec2 windowPixels) {
    return {windowPixels.x, static_cast<float>(Instance().height_) - windowPixels.y};
}

void Input::SetScreenSize(int width, int height) {
    Input& in = Instance();
    in.width_ = width > 0 ? width : 1;
    in.height_ = height > 0 ? height : 1;
}

}  // namespace platform
