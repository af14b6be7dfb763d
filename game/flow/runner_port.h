// RunnerPort: the runner as the session, the trail recorders, the obstacles and the finish reach it,
// below the crowd that implements it: PlayerController (game/crowd/player_controller.h) is the one, and
// its operations keep their names and contracts there. Instance is the level's runner, set together
// with PlayerController::Instance and null once that runner is gone.
#pragma once

#include "game/flow/characters.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace game {

class RunnerPort : public platform::Component {
public:
    inline static platform::Ref<RunnerPort> Instance;

    // --- the session's calls ---
    virtual void SetLevel() = 0;
    virtual void OnStartLevel() = 0;
    // Every member of the crowd freezes where it stands (the level failed), in the roster's order.
    virtual void FreezeCrowd() = 0;

    // --- the roster, as the obstacles and the finish use it ---
    virtual int GetAllyCount() const = 0;
    // The crowd's first member (the one the others follow), or null when the crowd is empty.
    virtual const AllyCharacter* leader() const = 0;
    virtual void RemoveAlly(AllyCharacter* acc = nullptr, int count = 1) = 0;
    virtual void DropAllies(int count = 1) = 0;
    virtual void OnCountDecreased(int amount = 1, bool useGroup = false) = 0;
    virtual void CoinAcquired(int amount = 1) = 0;

    // --- the motion ---
    virtual float forwardSpeed() const = 0;
    // The trails do not record while a wall holds the runner or the runner stopped recording.
    virtual bool trailHeld() const = 0;
};

}  // namespace game
