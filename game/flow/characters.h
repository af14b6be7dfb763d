// The level's characters as the session and the level's things handle them, below the crowd that
// implements them: AllyCharacter is AllyCharController's (game/crowd), EnemyCharacter is
// EnemyCharController's. The session finds the allies waiting along the track by this type, wakes them as
// the runner nears, and freezes every character when the level fails; a thrown ball finds the member it
// hit by it.
#pragma once

#include "platform/scene/component.h"

namespace game {

class AllyCharacter : public platform::Component {
public:
    // Freezes the character where it stands: the level failed.
    virtual void OnLevelFailed() = 0;
};

class EnemyCharacter : public platform::Component {
public:
    // Freezes the character where it stands: the level failed.
    virtual void OnLevelFailed() = 0;
};

}  // namespace game
