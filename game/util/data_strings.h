// DataStrings: the one table of stored-settings keys. Every reader and writer of a stored value names
// its key through here, never as a literal, so a key can never be misspelt in one place only.
// All stored values are 32-bit integers; a switch is 1 (on) or 0 (off). Members are the design's names
// in lower camel case (`_SlideTutorialCount` is `slideTutorialCount`); the strings are the stored keys.
#pragma once

namespace game {

struct DataStrings {
    static constexpr const char* saveDataString = "SaveData";
    static constexpr const char* lastScrollPos = "LastScrollPosition";
    static constexpr const char* level = "Level";
    static constexpr const char* tutorial = "Tutorial";
    static constexpr const char* obstacleTutorial = "ObstacleTutorial";
    static constexpr const char* slideTutorialCount = "SlideTutorialCount";
    static constexpr const char* cameFromPreviousLevel = "CameFromPreviousLevel";
    static constexpr const char* money = "Money";
    static constexpr const char* unlockedVehicles = "UnlockedVehicles";
    static constexpr const char* musicVolume = "MusicVolume";
    static constexpr const char* sfxVolume = "SFXVolume";
    static constexpr const char* vibrations = "Vibrations";
    static constexpr const char* contentIDModified = "ContentIDModified";
    static constexpr const char* openShopNextTime = "OpenShopNextTime";
    static constexpr const char* openStarRerquirementPanel = "OpenStarRerquirementPanel";
    static constexpr const char* multiplierLevel = "MultiplierLevel";
    static constexpr const char* speedLevel = "SpeedLevel";
    static constexpr const char* rank = "Rank";
    // The kinds of thing whose first-meeting hint was shown, one bit each (game/ui/first_meet_hints.h).
    static constexpr const char* hintsSeen = "HintsSeen";
    // The colour-blind switch: 1 marks every coloured thing with its colour's shape.
    static constexpr const char* shapes = "Shapes";
};

// The defaults every reader of a key uses when the key is absent.
struct DataDefaults {
    static constexpr int Level = 1;
    static constexpr int Tutorial = 0;
    static constexpr int Money = 0;
    static constexpr int MusicVolume = 1;
    static constexpr int SFXVolume = 1;
    static constexpr int Vibrations = 1;
    static constexpr int MultiplierLevel = 0;
    static constexpr int SpeedLevel = 0;
    static constexpr int HintsSeen = 0;
    static constexpr int Shapes = 0;
};

}  // namespace game
