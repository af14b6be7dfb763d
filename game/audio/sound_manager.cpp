/*
 * Turns stored sound settings and calls from the game into playback on two audio sources, one for
 * the music and one for one-shot effects. Start copies the three switches into musicVolume,
 * sfxVolume and vibration; the Switch methods later change setting, marker and copy together, and
 * the play methods read only the copy. Effects with a combo take a step from Combo and turn it
 * into a pitch for PlayEffect, while feedback sounds pass through PlayFeedback, which drops those
 * that come too close together. The music starts and stops at once or fades in a coroutine whose
 * id is held in fadeOut.
 */
#include "game/audio/sound_manager.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "game/util/data_strings.h"
#include "game/util/util.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace game {

using platform::Settings;

platform::Ref<SoundManager> SoundManager::Instance;

namespace {
void SetShown(const platform::Ref<platform::GameObject>& marker, bool shown) { marker->SetActive(shown); }
}  // namespace

void SoundManager::Awake() {
    // The first manager to wake is published; a later one leaves Instance alone for as long as the
    // Ref tests as set.
    if (!Instance) Instance = this;
}

namespace {
// Every clip field of the manager, read when the level loads rather than at its first play (a coin's
// pick-up inside a physics step).
struct ClipPreloader {
    platform::AudioSource& source;
    template <class F>
    void Field(std::string_view, F& value) {
        // Fields of other types compile to nothing here, so a new clip is preloaded as soon as it
        // has its line in Fields.
        if constexpr (std::is_same_v<F, platform::Asset<platform::AudioClip>>) source.Preload(value);
    }
    // Fields also hands over the button actions; this empty template lets the same visitor accept
    // them.
    template <class T>
    void Action(std::string_view, void (T::*)()) {}
};
}  // namespace

void SoundManager::Start() {
    if (platform::AudioSource* effects = audioEffectsSource.Get()) {
        ClipPreloader preload{*effects};
        Fields(preload);
    }
    // The result is not needed: false only says that a marker or source was missing, and vibration
    // is applied either way.
    ApplySoundSwitches();
    // Vibration has a switch of its own: it is applied whatever became of the sound switches.
    int stored = Settings::GetInt(DataStrings::vibrations, DataDefaults::Vibrations);
    if (vibratibeMuteObj) SetShown(vibratibeMuteObj, stored == 0);
    vibration = stored != 0;
}

bool SoundManager::ApplySoundSwitches() {
    // A scene missing a marker or a source stops here, the rest of the sound switches unapplied.
    if (Settings::GetInt(DataStrings::musicVolume, DataDefaults::MusicVolume) != 0) {
        // Tested before musicVolume is set, so without the marker musicVolume, like sfxVolume
        // further down, keeps the value it had.
        if (!musicMuteObj) return false;
        SetShown(musicMuteObj, false);
        musicVolume = 1;
        if (!audioSource) return false;
        // The isPlaying test keeps music that already runs from being started, and traced, a
        // second time.
        if (!audioSource->isPlaying()) StartMusic();
    } else {
        if (!musicMuteObj) return false;
        SetShown(musicMuteObj, true);
        musicVolume = 0;
        if (!audioSource) return false;
        if (audioSource->isPlaying()) StopMusic();
    }
    if (!sfxMuteObj) return false;
    bool sfxOn = Settings::GetInt(DataStrings::sfxVolume, DataDefaults::SFXVolume) != 0;
    SetShown(sfxMuteObj, !sfxOn);
    sfxVolume = sfxOn ? 1 : 0;
    return true;
}

void SoundManager::StartMusic() {
    if (!audioSource) return;
    audioSource->Play();
    if (platform::Trace::Enabled()) platform::Trace::Emit("music", {{"music", "on"}});
}

void SoundManager::StopMusic() {
    if (!audioSource) return;
    audioSource->Stop();
    if (platform::Trace::Enabled()) platform::Trace::Emit("music", {{"music", "off"}});
}

void SoundManager::SwitchMusicVolume() {
    // The stored setting decides the direction, not musicVolume. Any non-zero value counts as on,
    // and what is written back is 0 or 1: a stored 5 becomes 0, then 1.
    if (Settings::GetInt(DataStrings::musicVolume, DataDefaults::MusicVolume) != 0) {
        Settings::SetInt(DataStrings::musicVolume, 0);
        if (musicMuteObj) SetShown(musicMuteObj, true);
        musicVolume = 0;
        if (audioSource && audioSource->isPlaying()) StopMusic();
    } else {
        Settings::SetInt(DataStrings::musicVolume, 1);
        if (musicMuteObj) SetShown(musicMuteObj, false);
        musicVolume = 1;
        if (audioSource && !audioSource->isPlaying()) StartMusic();
    }
}

void SoundManager::SwitchSFXVolume() {
    bool wasOn = Settings::GetInt(DataStrings::sfxVolume, DataDefaults::SFXVolume) != 0;
    Settings::SetInt(DataStrings::sfxVolume, wasOn ? 0 : 1);
    // wasOn is the state before the press, so it is also whether the mute marker must now show.
    if (sfxMuteObj) SetShown(sfxMuteObj, wasOn);
    sfxVolume = wasOn ? 0 : 1;
}

void SoundManager::SwitchVibration() {
    bool wasOn = Settings::GetInt(DataStrings::vibrations, DataDefaults::Vibrations) != 0;
    Settings::SetInt(DataStrings::vibrations, wasOn ? 0 : 1);
    if (vibratibeMuteObj) SetShown(vibratibeMuteObj, wasOn);
    vibration = !wasOn;
}

void SoundManager::PlayMainMusic() {
    platform::AudioSource* source = audioSource.Get();
    if (!source) return;
    // A finished fade leaves the source disabled and its volume at or below zero; both are undone
    // here before the music starts.
    if (!source->enabled()) {
        source->SetEnabled(true);
        source->volume = 1.0f;
    }
    if (musicVolume == 1) StartMusic();
}

void SoundManager::FadeOutMainMusic(float time) {
    // Two fades at once would share timeAtStartOfFade and both write the volume, so the earlier
    // one is stopped first.
    if (fadeOut) StopCoroutine(fadeOut);
    if (platform::Trace::Enabled()) platform::Trace::Emit("music", {{"music", "fade"}, {"time", time}});
    fadeOut = StartCoroutine(FadeOut(time));
}

platform::Coroutine SoundManager::FadeOut(float time) {
    timeAtStartOfFade = platform::Time::time();
    platform::AudioSource* source = audioSource.Get();
    if (!source) co_return;
    // The source's volume only decides whether it is silent already; after that the fade follows
    // the clock down from 1. With time = 2, half a second in gives 1 - 0.5 / 2 = 0.75.
    float last = source->volume;
    while (true) {
        // Fetched again on every pass, since the source may have gone while the coroutine waited
        // for the next frame.
        source = audioSource.Get();
        if (!source) co_return;
        if (last <= 0.0f) {
            source->SetEnabled(false);
            // Cleared so that ResetMusicVolume does not try to stop a fade that has ended.
            fadeOut = {};
            if (platform::Trace::Enabled()) platform::Trace::Emit("music", {{"music", "off"}});
            co_return;
        }
        // A fade of no length silences at once rather than dividing by zero.
        last = time > 0.0f ? 1.0f - (platform::Time::time() - timeAtStartOfFade) / time : 0.0f;
        source->volume = last;
        co_await platform::NextFrame();
    }
}

void SoundManager::ResetMusicVolume() {
    // The fade is stopped before the volume is set, or it would overwrite the 1.0 on its next
    // frame. A source that a finished fade disabled stays disabled until PlayMainMusic.
    if (fadeOut) {
        StopCoroutine(fadeOut);
        fadeOut = {};
    }
    if (audioSource) audioSource->volume = 1.0f;
}

void SoundManager::PlayVibration(HapticTypes type) {
    if (!vibration) return;
    if (platform::Trace::Enabled()) platform::Trace::Emit("haptic", {{"kind", HapticName(type)}});
    Util::Vibrate(type);
}

void SoundManager::VibrateOnUIClick() {
    // The first call after the level loads is swallowed without a haptic.
    if (isFirstRun) {
        isFirstRun = false;
        return;
    }
    PlayVibration(HapticTypes::Selection);
}

int SoundManager::Combo(int& counter, float& last) {
    float now = platform::Time::time();
    // The gap is measured from the previous sound, not from the start of the burst. With comboTime
    // 0.2, sounds at 1.0, 1.15 and 1.3 give steps 0, 1 and 2, and one at 1.6 gives 0 again.
    counter = now - last <= comboTime ? counter + 1 : 0;
    last = now;
    return counter;
}

void SoundManager::PlayEffect(const platform::Asset<platform::AudioClip>& clip, float volume, float pitch) {
    platform::AudioSource* source = audioEffectsSource.Get();
    if (!source) return;
    if (volume >= 0.0f) source->volume = volume;
    source->pitch = pitch;
    source->PlayOneShot(clip, static_cast<float>(sfxVolume));
    if (platform::Trace::Enabled())
        platform::Trace::Emit(
            "sound",
            {{"clip", clip.path()}, {"pitch", pitch}, {"volume", std::clamp(source->volume, 0.0f, 1.0f) * sfxVolume}});
}

void SoundManager::PlayWallHitSound() {
    // A fifth of pitchStep per repeat, with no upper limit: at pitchStep 0.1, step 5 adds 0.1 to
    // pitchRange.min.
    int c = Combo(wallObstacleCombo, lastWallHitSound);
    // Its own full volume: keeping the volume the last effect left made a boulder inaudible after a coin
    // pickup (0.02).
    PlayEffect(wallHitSound, 1.0f, std::max(pitchRange.min, pitchRange.min + pitchStep * c / 5.0f));
}

void SoundManager::PlayEnemyHitSound() {
    // A whole pitchStep per repeat, held within pitchRange. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    int c = Combo(enemyCombo, lastEnemySound);
    PlayEffect(enemyHit, 1.0f,
               std::clamp(pitchRange.min + pitchStep * c, pitchRange.min, std::max(pitchRange.min, pitchRange.max)));
    if (vibration) PlayVibration(HapticTypes::LightImpact);
}

void SoundManager::PlayHoopHitEnemySound() {
    int c = Combo(hoopHitCombo, lastHoopHitEnemySound);
    PlayEffect(hoopHitEnemy, 0.2f, std::max(pitchRange.min, pitchRange.min + pitchStep * c * 0.125f));
}

void SoundManager::PlayHoopHitSpikeSound() {
    // Plays the same clip as a hoop hitting an enemy, but with a counter of its own, so neither
    // burst raises the other's pitch.
    int c = Combo(spikeHitCombo, lastSpikeHitSound);
    PlayEffect(hoopHitEnemy, 0.3f, std::max(pitchRange.min, pitchRange.min + pitchStep * c / 7.0f));
    if (vibration) PlayVibration(HapticTypes::LightImpact);
}

void SoundManager::PlayItemCollectSound() {
    int c = Combo(itemCollectCombo, lastItemCollectSound);
    PlayEffect(itemCollect, 0.02f, std::max(pitchRange.min, pitchRange.min + pitchStep * c / 5.0f));
    if (vibration) PlayVibration(HapticTypes::LightImpact);
}

void SoundManager::PlayAllySound() {
    int c = Combo(allyCombo, lastAllySound);
    PlayEffect(allyCollect, 1.0f,
               std::clamp(pitchRange.min + pitchStep * c, pitchRange.min, std::max(pitchRange.min, pitchRange.max)));
}

void SoundManager::PlayFeedback(Feedback kind, const platform::Asset<platform::AudioClip>& clip, float volume,
                                std::optional<HapticTypes> haptic) {
    // A tolerance, so that three frames of 1/60 s count as the 0.05 s they are.
    constexpr double kTolerance = 1e-4;
    const double now = platform::Engine::Current().unscaledTime();
    std::optional<double>& last = lastFeedback_[kind];
    // A skipped call leaves last alone, so calls on every frame still play one each gap: at 60
    // frames a second those at 0.017 and 0.033 s are dropped and the one at 0.05 s plays.
    if (last && now - *last + kTolerance < kFeedbackGap) return;
    last = now;
    PlayEffect(clip, volume, 1.0f);
    if (haptic) PlayVibration(*haptic);
}

void SoundManager::PlayMemberLostSound() { PlayFeedback(kMemberLost, memberLost, 0.7f, HapticTypes::MediumImpact); }

void SoundManager::PlayLevelFailSound() { PlayFeedback(kLevelFail, levelFail, 1.0f, std::nullopt); }

void SoundManager::PlayButtonSound() { PlayFeedback(kButton, buttonClick, 0.6f, std::nullopt); }

void SoundManager::PlayPurchaseSound() { PlayFeedback(kPurchase, purchase, 1.0f, HapticTypes::HeavyImpact); }

void SoundManager::PlayCoinArriveSound() { PlayFeedback(kCoinArrive, coinArrive, 0.5f, HapticTypes::LightImpact); }

void SoundManager::PlayClip(const platform::Asset<platform::AudioClip>& clip, float vol) {
    PlayEffect(clip, vol, 1.0f);
}

}  // namespace game
