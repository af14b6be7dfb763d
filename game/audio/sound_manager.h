// SoundManager: the game's music and effect sounds, the three player switches (music, effects,
// vibration) kept in the stored settings with a mute marker shown for each one that is off, and the
// haptic forwarder. One per level scene, published through Instance; a reload makes a new one, so the
// combo counters, the first-click rule and any running fade start afresh.
//
// Effects play as one-shots on the effects source with the effects switch as their volume factor, so
// with effects off they still play (silently), their combos still advance and their haptics still fire.
// A sound repeated within comboTime of the previous one of its kind climbs in pitch (the combo rule).
//
// The feedback sounds (a member lost, the level failed, a button, a purchase, a reward coin arriving)
// each set their own volume and play at pitch 1; two of one kind are never closer than kFeedbackGap of
// real time (a wall eating a crowd would otherwise play one on every frame), and the ones skipped leave
// no trace line. Their haptics follow the same gap: a loss is MediumImpact, a purchase HeavyImpact, a
// reward coin LightImpact; a button's is VibrateOnUIClick's Selection, bound beside the sound, and the
// level failing keeps the session's Failure.
#pragma once

#include <optional>

#include "game/util/haptic_types.h"
#include "game/util/range_values.h"
#include "platform/audio/audio_source.h"
#include "platform/core/coroutine.h"
#include "platform/reflect/asset.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class SoundManager : public platform::Component {
public:
    static platform::Ref<SoundManager> Instance;

    platform::Ref<platform::GameObject> musicMuteObj;
    platform::Ref<platform::GameObject> sfxMuteObj;
    platform::Ref<platform::GameObject> vibratibeMuteObj;
    platform::Ref<platform::AudioSource> audioSource;
    platform::Ref<platform::AudioSource> audioEffectsSource;
    float pitchStep = 0.1f;
    MinMaxFloat pitchRange;
    float comboTime = 0.2f;
    platform::Asset<platform::AudioClip> allyCollect;
    platform::Asset<platform::AudioClip> enemyHit;
    platform::Asset<platform::AudioClip> hoopHitEnemy;
    platform::Asset<platform::AudioClip> itemCollect;
    platform::Asset<platform::AudioClip> wallHitSound;
    platform::Asset<platform::AudioClip> memberLost;
    platform::Asset<platform::AudioClip> levelFail;
    platform::Asset<platform::AudioClip> buttonClick;
    platform::Asset<platform::AudioClip> purchase;
    platform::Asset<platform::AudioClip> coinArrive;
    int allyCombo = 0, enemyCombo = 0, hoopHitCombo = 0, itemCollectCombo = 0, spikeHitCombo = 0, wallObstacleCombo = 0;
    float lastAllySound = 0.0f, lastEnemySound = 0.0f, lastHoopHitEnemySound = 0.0f, lastItemCollectSound = 0.0f,
          lastSpikeHitSound = 0.0f, lastWallHitSound = 0.0f;
    int musicVolume = 0;
    int sfxVolume = 0;
    bool vibration = false;
    platform::CoroutineId fadeOut;
    bool isFirstRun = true;
    float timeAtStartOfFade = 0.0f;
    // The closest two feedback sounds of one kind may follow each other, seconds of real time.
    static constexpr double kFeedbackGap = 0.05;

    void Awake() override;
    void Start() override;

    // --- the settings buttons ---
    void SwitchMusicVolume();
    void SwitchSFXVolume();
    void SwitchVibration();

    // --- music ---
    void PlayMainMusic();
    // Fades the music from full volume to silence over `time` seconds of game time, then disables the
    // music source. A second call restarts the fade; only one runs.
    void FadeOutMainMusic(float time);
    void ResetMusicVolume();

    // --- haptics ---
    void PlayVibration(HapticTypes type);
    void VibrateOnUIClick();

    // --- effects ---
    void PlayWallHitSound();
    void PlayEnemyHitSound();
    void PlayHoopHitEnemySound();
    void PlayHoopHitSpikeSound();
    void PlayItemCollectSound();
    void PlayAllySound();
    void PlayClip(const platform::Asset<platform::AudioClip>& clip, float vol = 1.0f);

    // --- the feedback sounds (see the top of this file) ---
    void PlayMemberLostSound();
    void PlayLevelFailSound();
    void PlayButtonSound();
    void PlayPurchaseSound();
    void PlayCoinArriveSound();

    template <class V>
    void Fields(V& v) {
        v.Field("_MusicMuteObj", musicMuteObj);
        v.Field("_SFXMuteObj", sfxMuteObj);
        v.Field("_VibratibeMuteObj", vibratibeMuteObj);
        v.Field("_AudioSource", audioSource);
        v.Field("_AudioEffectsSource", audioEffectsSource);
        v.Field("pitchStep", pitchStep);
        v.Field("_PitchRange", pitchRange);
        v.Field("comboTime", comboTime);
        v.Field("_AllyCollect", allyCollect);
        v.Field("_EnemyHit", enemyHit);
        v.Field("_HoopHitEnemy", hoopHitEnemy);
        v.Field("_ItemCollect", itemCollect);
        v.Field("_WallHitSound", wallHitSound);
        v.Field("_MemberLost", memberLost);
        v.Field("_LevelFail", levelFail);
        v.Field("_ButtonClick", buttonClick);
        v.Field("_Purchase", purchase);
        v.Field("_CoinArrive", coinArrive);
        v.Field("allyCombo", allyCombo);
        v.Field("enemyCombo", enemyCombo);
        v.Field("hoopHitCombo", hoopHitCombo);
        v.Field("itemCollectCombo", itemCollectCombo);
        v.Field("spikeHitCombo", spikeHitCombo);
        v.Field("wallObstacleCombo", wallObstacleCombo);
        v.Field("lastAllySound", lastAllySound);
        v.Field("lastEnemySound", lastEnemySound);
        v.Field("lastHoopHitEnemySound", lastHoopHitEnemySound);
        v.Field("lastItemCollectSound", lastItemCollectSound);
        v.Field("lastSpikeHitSound", lastSpikeHitSound);
        v.Field("lastWallHitSound", lastWallHitSound);
        v.Field("_MusicVolume", musicVolume);
        v.Field("_SFXVolume", sfxVolume);
        v.Field("_Vibration", vibration);
        v.Field("isFirstRun", isFirstRun);
        v.Field("timeAtStartOfFade", timeAtStartOfFade);
        v.Action("SwitchMusicVolume", &SoundManager::SwitchMusicVolume);
        v.Action("SwitchSFXVolume", &SoundManager::SwitchSFXVolume);
        v.Action("SwitchVibration", &SoundManager::SwitchVibration);
        v.Action("PlayMainMusic", &SoundManager::PlayMainMusic);
        v.Action("ResetMusicVolume", &SoundManager::ResetMusicVolume);
        v.Action("VibrateOnUIClick", &SoundManager::VibrateOnUIClick);
        v.Action("PlayWallHitSound", &SoundManager::PlayWallHitSound);
        v.Action("PlayEnemyHitSound", &SoundManager::PlayEnemyHitSound);
        v.Action("PlayHoopHitEnemySound", &SoundManager::PlayHoopHitEnemySound);
        v.Action("PlayHoopHitSpikeSound", &SoundManager::PlayHoopHitSpikeSound);
        v.Action("PlayItemCollectSound", &SoundManager::PlayItemCollectSound);
        v.Action("PlayAllySound", &SoundManager::PlayAllySound);
        v.Action("PlayButtonSound", &SoundManager::PlayButtonSound);
    }

private:
    platform::Coroutine FadeOut(float time);
    // The combo rule: the step of this burst, with `last` moved to now.
    int Combo(int& counter, float& last);
    // One effect entry: the source's volume (when `volume` >= 0) and pitch, then the clip once.
    void PlayEffect(const platform::Asset<platform::AudioClip>& clip, float volume, float pitch);
    // One feedback sound when its kind last played at least kFeedbackGap ago, then its haptic (when
    // `haptic` is given and vibration is on).
    enum Feedback { kMemberLost, kLevelFail, kButton, kPurchase, kCoinArrive, kFeedbackKinds };
    void PlayFeedback(Feedback kind, const platform::Asset<platform::AudioClip>& clip, float volume,
                      std::optional<HapticTypes> haptic);
    // When each kind last played (unscaled seconds); none yet at the start.
    std::optional<double> lastFeedback_[kFeedbackKinds];
    void StartMusic();
    void StopMusic();
    bool ApplySoundSwitches();
};

}  // namespace game
