#include "game/audio/sound_manager.h"

#include "game/flow/data_strings.h"
#include "game/util/util.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace game {

platform::Ref<SoundManager> SoundManager::Instance;

const char* HapticName(HapticTypes kind) {
    switch (kind) {
        case HapticTypes::Selection:
            return "Selection";
        case HapticTypes::Success:
            return "Success";
        case HapticTypes::Warning:
            return "Warning";
        case HapticTypes::Failure:
            return "Failure";
        case HapticTypes::LightImpact:
            return "LightImpact";
        case HapticTypes::MediumImpact:
            return "MediumImpact";
        case HapticTypes::HeavyImpact:
            return "HeavyImpact";
    }
    return "Selection";
}

void SoundManager::Awake() {
    if (!Instance) Instance = this;
}

void SoundManager::Start() {
    using platform::Settings;
    musicOn = Settings::GetInt(DataStrings::musicVolume, DataDefaults::MusicVolume) != 0;
    sfxOn = Settings::GetInt(DataStrings::sfxVolume, DataDefaults::SFXVolume) != 0;
    vibrationOn = Settings::GetInt(DataStrings::vibrations, DataDefaults::Vibrations) != 0;
}

void SoundManager::PlayVibration(HapticTypes kind) {
    if (!vibrationOn) return;
    if (platform::Trace::Enabled()) platform::Trace::Emit("haptic", {{"kind", HapticName(kind)}});
    Util::Vibrate(kind);
}

}  // namespace game
