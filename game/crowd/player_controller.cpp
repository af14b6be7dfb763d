// PlayerController: the component that holds the runner's three parts (see player_controller.h). Its
// lifecycle runs theirs in the order the runner was built in: the movement's creation, then the crowd's;
// the first frame's set-up of the movement (bought speed, cast offsets), then the count label.
#include "game/crowd/player_controller.h"

#include "game/crowd/ally_char_controller.h"
#include "game/input/swipe_input.h"
#include "platform/runtime/time.h"

namespace game {

// Filled by Awake when it is still empty, so a second controller does not replace the first.
platform::Ref<PlayerController> PlayerController::Instance;

void PlayerController::Awake() {
    if (!Instance) Instance = this;
    RunnerPort::Instance = Instance;
    motion_.Awake();
    crowd_.Awake(motion_.character.Get());
}

void PlayerController::OnEnable() {
    swipeUp_ = SwipeInput::OnSwipeUp.Add([this] { OnSwipeUp(); });
    swipeDown_ = SwipeInput::OnSwipeDown.Add([this] { OnSwipeDown(); });
    swipeLeft_ = SwipeInput::OnSwipeLeft.Add([this] { OnSwipeLeft(); });
    swipeRight_ = SwipeInput::OnSwipeRight.Add([this] { OnSwipeRight(); });
}

void PlayerController::OnDisable() {
    swipeUp_.Reset();
    swipeDown_.Reset();
    swipeLeft_.Reset();
    swipeRight_.Reset();
}

void PlayerController::Start() {
    motion_.Start();
    crowd_.Start();
}

void PlayerController::FixedUpdate() { motion_.FixedUpdate(); }

void PlayerController::FreezeCrowd() {
    auto roster = crowd_.allyChars;  // a member's freeze must not change the list under us
    for (auto& member : roster)
        if (AllyCharController* m = member.Get()) m->OnLevelFailed();
}

// Only AllyCharController is an AllyCharacter, so the member named is always one.
void PlayerController::RemoveAlly(AllyCharacter* acc, int count) {
    crowd_.RemoveAlly(static_cast<AllyCharController*>(acc), count);
}

const AllyCharacter* PlayerController::leader() const {
    return crowd_.allyChars.empty() ? nullptr : crowd_.allyChars[0].Get();
}

void PlayerController::OnStartLevel() {
    motion_.OnStartLevel();
    if (AllyCharController* main = crowd_.mainChar.Get()) main->RunAnim();
}

void PlayerController::SetTutorialSwipe(bool up) {
    if (up)
        motion_.swipeUpTut = true;
    else
        motion_.swipeDownTut = true;
}

bool PlayerController::Validate(std::string& error) const {
    const std::vector<RunnerMotion::Fault> faults = motion_.Faults(platform::Time::fixedDeltaTime());
    if (faults.empty()) return true;
    error = std::string(faults.front().key) + ": " + faults.front().why;
    return false;
}

}  // namespace game
