// DataStrings: the one table of stored-settings keys. Every reader and writer of a stored value names
// its key through here, never as a literal, so a key can never be misspelt in one place only.
// All stored values are 32-bit integers; a switch is 1 (on) or 0 (off).
#pragma once

namespace game {

struct DataStrings {
    static constexpr const char* _SaveDataString = "SaveData";
    static constexpr const char* _LastScrollPos = "LastScrollPosition";
    static constexpr const char* _Level = "Level";
    static constexpr const char* _Tutorial = "Tutorial";
    static constexpr const char* _ObstacleTutorial = "ObstacleTutorial";
    static constexpr const char* _SlideTutorialCount = "SlideTutorialCount";
    static constexpr const char* _CameFromPreviousLevel = "CameFromPreviousLevel";
    static constexpr const char* _Money = "Money";
    static constexpr const char* _UnlockedVehicles = "UnlockedVehicles";
    static constexpr const char* _MusicVolume = "MusicVolume";
    static constexpr const char* _SFXVolume = "SFXVolume";
    static constexpr const char* _Vibrations = "Vibrations";
    static constexpr const char* _ContentIDModified = "ContentIDModified";
    static constexpr const char* _OpenShopNextTime = "OpenShopNextTime";
    static constexpr const char* _OpenStarRerquirementPanel = "OpenStarRerquirementPanel";
    static constexpr const char* _MultiplierLevel = "MultiplierLevel";
    static constexpr const char* _SpeedLevel = "SpeedLevel";
    static constexpr const char* _Rank = "Rank";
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
};

}  // namespace game
