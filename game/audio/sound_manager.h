// SoundManager: music, effects and the vibration switch. So far it carries the switches it reads at
// start and plays haptic kinds when vibration is on; music and effects join it with the audio backend.
#pragma once

#include "game/audio/haptic_types.h"
#include "platform/scene/component.h"

namespace game {

class SoundManager : public platform::Component {
public:
    static platform::Ref<SoundManager> Instance;

    bool musicOn = true;
    bool sfxOn = true;
    bool vibrationOn = true;

    void Awake() override;
    void Start() override;

    // Plays the kind only while vibration is switched on.
    void PlayVibration(HapticTypes kind);

    template <class V>
    void Fields(V&) {}
};

}  // namespace game
