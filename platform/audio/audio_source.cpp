/*
 * Keeps one list of sounds in progress for a component, with a flag telling its own clip from the
 * one-shots. Enabling joins the audio system, the play calls append entries, and later Mix calls
 * advance their voices and drop one-shots that have ended. Positions live in the voices, so the
 * queries report the state as of the last mix.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"

namespace platform {

void AudioSource::OnEnable() {
    // Room for the one-shots that overlap in play (a burst of losses plays one each).
    constexpr size_t kVoices = 32;
    // Reserving up front keeps plays and mixes from growing these vectors until more than 32
    // sounds overlap.
    if (playing_.capacity() < kVoices) playing_.reserve(kVoices);
    if (scratch_.capacity() < kVoices) scratch_.reserve(kVoices);
    if (Engine* engine = Engine::CurrentOrNull()) {
        system_ = &AudioSystem::Of(*engine);
        listIndex_ = system_->Join(this);
    }
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    playing_.clear();
    if (system_ && listIndex_ >= 0) system_->Leave(listIndex_);
    system_ = nullptr;
    listIndex_ = -1;
}

ClipPtr AudioSource::Resolve(const Asset<AudioClip>& asset) {
    if (asset.empty()) return nullptr;
    std::string error;
    ClipPtr loaded = Clips::Load(asset.path(), error);
    if (!loaded) Log::ErrorF("AudioSource on '{}': {}", name(), error);
    return loaded;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    // The old entry goes before the new clip is resolved, so a failed load also ends the clip that
    // was playing. One-shots stay.
    std::erase_if(playing_, [](const Playing& p) { return p.main; });
    ClipPtr c = Resolve(clip);
    if (!c) return;
    Playing p;
    p.clip = std::move(c);
    p.main = true;
    playing_.push_back(std::move(p));
}

void AudioSource::Stop() { playing_.clear(); }

void AudioSource::PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale) {
    if (!isActiveAndEnabled()) return;
    PlayOneShot(Resolve(oneShot), volumeScale);
}

void AudioSource::PlayOneShot(ClipPtr oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    Playing p;
    p.clip = std::move(oneShot);
    p.scale = volumeScale;
    playing_.push_back(std::move(p));
}

bool AudioSource::isPlaying() const {
    return std::any_of(playing_.begin(), playing_.end(), [](const Playing& p) { return p.main && !p.voice.finished; });
}

double AudioSource::playbackTime() const {
    for (const Playing& p : playing_)
        if (p.main && !p.voice.finished) return p.voice.position / p.clip->sampleRate;
    return 0.0;
}

int AudioSource::oneShotCount() const {
    return static_cast<int>(
        std::count_if(playing_.begin(), playing_.end(), [](const Playing& p) { return !p.main && !p.voice.finished; }));
}

void AudioSource::Mix(float* out, int frames, int channels, int sampleRate) {
    if (playing_.empty()) return;
    const float gain = std::clamp(volume, 0.0f, 1.0f);
    scratch_.clear();
    for (Playing& p : playing_) {
        // Settings are copied in on every mix, so a changed volume or pitch reaches sounds already
        // under way. Only volume is clamped: volume 2 with scale 0.5 gives a gain of 0.5.
        p.voice.clip = p.clip.get();
        p.voice.pitch = pitch;
        p.voice.gain = gain * p.scale;
        p.voice.loop = p.main && loop;
        scratch_.push_back(p.voice);
    }
    MixVoices(scratch_, out, frames, channels, sampleRate);
    // The mixer worked on copies, so positions and finished flags come back by index; playing_
    // must keep its order and size until this is done.
    for (size_t i = 0; i < playing_.size(); ++i) playing_[i].voice = scratch_[i];
    std::erase_if(playing_, [](const Playing& p) { return p.voice.finished && !p.main; });
}

}  // namespace platform
