#include "platform/input/input.h"

#include "platform/core/log.h"

namespace platform {

namespace {
Input* Required(const char* operation) {
    Input* input = Input::Find();
    if (!input)
        Log::ErrorF("Input::{}: the engine has no input system (add one at SystemOrder::Input); ignored", operation);
    return input;
}
}  // namespace

Input* Input::Find() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->System<Input>() : nullptr;
}

const Input& Input::Reading() {
    static const Input idle;  // no touch, no key, the default screen
    const Input* in = Find();
    return in ? *in : idle;
}

Input::Input() {
    queue_.reserve(256);
    edges_.reserve(16);
}

Input::~Input() = default;

void Input::Push(const InputEvent& event) {
    Input* in = Required("Push");
    if (!in) return;
    // Events that wait (a touch behind another) keep what was taken ahead of them: make room from it first.
    if (in->queueHead_ > 0 && in->queue_.size() == in->queue_.capacity()) {
        in->queue_.erase(in->queue_.begin(), in->queue_.begin() + static_cast<std::ptrdiff_t>(in->queueHead_));
        in->queueHead_ = 0;
    }
    in->queue_.push_back(event);
}

void Input::SampleInput(const FrameInfo&) {
    for (bool& k : keysDown_) k = false;
    edges_.clear();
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
    while (queueHead_ < queue_.size()) {
        const InputEvent e = queue_[queueHead_];
        bool touchBusy = touching_ && (touch_.phase == TouchPhase::Began || touch_.phase == TouchPhase::Ended);
        switch (e.kind) {
            case InputEvent::Kind::TouchDown:
                // One touch phase change per frame: a new touch waits until the last one is over.
                if (touching_ && (touchBusy || pendingEnd_)) return;
                touching_ = true;
                touch_ = Touch{0, TouchPhase::Began, ToTouchPixels(e.position), {0.0f, 0.0f}};
                edges_.push_back({true, e.position});
                break;
            case InputEvent::Kind::TouchMove: {
                if (!touching_ || touch_.phase == TouchPhase::Ended || pendingEnd_) break;
                // The frame a touch begins reads where the finger went down; what it did next waits a frame.
                // Taken at once, a quick flick that a slow frame holds whole (down, moves, up) would begin
                // where it ended and read as no movement at all.
                if (touch_.phase == TouchPhase::Began) return;
                const glm::vec2 at = ToTouchPixels(e.position);
                touch_.deltaPosition += at - touch_.position;
                touch_.position = at;
                if (touch_.phase != TouchPhase::Began) touch_.phase = TouchPhase::Moved;
                break;
            }
            case InputEvent::Kind::TouchUp: {
                if (!touching_ || touch_.phase == TouchPhase::Ended || pendingEnd_) break;
                const glm::vec2 at = ToTouchPixels(e.position);
                // Lifted elsewhere in the frame it began: the lift, and its movement, come next frame.
                if (touch_.phase == TouchPhase::Began && at != touch_.position) return;
                touch_.deltaPosition += at - touch_.position;
                touch_.position = at;
                if (touch_.phase == TouchPhase::Began)
                    pendingEnd_ = true;
                else
                    touch_.phase = TouchPhase::Ended;
                edges_.push_back({false, e.position});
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
        if (++queueHead_ == queue_.size()) {
            queue_.clear();
            queueHead_ = 0;
        }
    }
}

const std::vector<TouchEdge>& Input::touchEdges() { return Reading().edges_; }

int Input::touchCount() { return Reading().touching_ ? 1 : 0; }

Touch Input::GetTouch(int index) {
    const Input& in = Reading();
    return index == 0 && in.touching_ ? in.touch_ : Touch{};
}

bool Input::GetKeyDown(Key key) { return Reading().keysDown_[static_cast<int>(key)]; }
bool Input::GetKey(Key key) { return Reading().keys_[static_cast<int>(key)]; }
int Input::screenWidth() { return Reading().width_; }
int Input::screenHeight() { return Reading().height_; }
glm::vec2 Input::ToTouchPixels(glm::vec2 windowPixels) {
    return {windowPixels.x, static_cast<float>(Reading().height_) - windowPixels.y};
}

void Input::SetScreenSize(int width, int height) {
    Input* in = Required("SetScreenSize");
    if (!in) return;
    in->width_ = width > 0 ? width : 1;
    in->height_ = height > 0 ? height : 1;
}

}  // namespace platform
