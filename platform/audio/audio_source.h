// AudioSource: a component that plays sounds: its own clip (Play, Stop, optionally looping) and any
// number of one-shots on top (PlayOneShot). Heard through the AudioSystem's output.
//
// Contract:
// - volume (0..1) and pitch apply to everything the source is playing, at once: a change reaches the
//   clip and the one-shots already under way. A one-shot's loudness is volume x its volume factor.
// - Play() starts the clip from its beginning (restarting it if it plays); Stop() ends the clip and
//   every one-shot. isPlaying() is about the clip alone, not the one-shots.
// - A source sounds only while it is enabled on an active object: OnDisable stops everything, and Play
//   or PlayOneShot on a disabled source does nothing. With playOnAwake the clip starts in OnEnable.
// - Time runs on the unscaled clock: a paused game (time scale 0) keeps its music.
// - A clip that cannot be read logs one error naming it and plays nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/audio/mixer.h"
#include "platform/reflect/asset.h"
#include "platform/scene/component.h"

namespace platform {

class AudioSource final : public Component {
public:
    Asset<AudioClip> clip;
    bool playOnAwake = false;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;

    void OnEnable() override;
    void OnDisable() override;

    void Play();
    void Stop();
    void PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale = 1.0f);
    // Reads the clip now (once per content root, as a play would), so its first play in a level reads no
    // file; a clip that cannot be read is reported as a play reports it.
    void Preload(const Asset<AudioClip>& clip) { Resolve(clip); }
    void PlayOneShot(ClipPtr oneShot, float volumeScale = 1.0f);
    bool isPlaying() const;
    // How far the clip has played, in seconds (0 when it does not play).
    double playbackTime() const;
    // One-shots still sounding.
    int oneShotCount() const;

    // Called by the AudioSystem: adds this source's sound into `out` and forgets what has ended.
    void Mix(float* out, int frames, int channels, int sampleRate);

    template <class V>
    void Fields(V& v) {
        v.Field("clip", clip);
        v.Field("playOnAwake", playOnAwake);
        v.Field("loop", loop);
        v.Field("volume", volume);
        v.Field("pitch", pitch);
    }

private:
    struct Playing {
        ClipPtr clip;
        Voice voice;
        float scale = 1.0f;
        bool main = false;
    };
    ClipPtr Resolve(const Asset<AudioClip>& asset);

    std::vector<Playing> playing_;
    std::vector<Voice> scratch_;
    class AudioSystem* system_ = nullptr;
    int listIndex_ = -1;
    friend class AudioSystem;
};

}  // namespace platform
