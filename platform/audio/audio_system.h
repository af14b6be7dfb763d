// AudioSystem and AudioOutput: where the sources' sound goes. Once a frame, after LateUpdate, the system
// asks the output how many frames of sound it wants for the frame's unscaled length, mixes every playing
// source into that many and hands them over.
//
// Contract:
// - One output at a time, installed by the app (Audio::SetOutput): the desktop's sound device
//   (platform/backend/sdl), the headless recorder (WavRecorder), a test's buffer. Without one, sources
//   still play on time (one-shots end, isPlaying turns false) and nothing is heard.
// - The system runs in the draw phase at SystemOrder::Sound, so every Play of the frame's LateUpdate
//   is heard in that frame's mix. It is made on first use for the engine (AudioSystem::Of) and owned by
//   it; sources join it while they are enabled.
// - Main thread only; an output that plays on another thread (a device callback) copies what it is handed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/engine.h"

namespace platform {

class AudioSource;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // Frames wanted for a frame of the game lasting `seconds` of unscaled time.
    virtual int FramesFor(double seconds) = 0;
    // Interleaved samples, `frames` x channels(), mostly within -1..1.
    virtual void Write(const float* samples, int frames) = 0;
};

// The pacing of an output on the virtual clock: exactly the frames that `seconds` add up to, so a run
// of N seconds gives N x sampleRate frames however the frame lengths round.
class ClockedFrames {
public:
    explicit ClockedFrames(int sampleRate) : rate_(sampleRate) {}
    int Next(double seconds);

private:
    int rate_;
    double total_ = 0.0;
    int64_t given_ = 0;
};

class Audio {
public:
    static void SetOutput(AudioOutput* output);
    static AudioOutput* Output();
};

class AudioSystem final : public EngineSystem {
public:
    // The engine's audio system, made when first asked for.
    static AudioSystem& Of(Engine& engine);
    static AudioSystem* Find(Engine& engine);

    // Mixes `seconds` of unscaled time of every enabled source into the output (the frame's sound step).
    void Render(double seconds);
    size_t sourceCount() const { return sources_.size(); }

    // --- engine hooks: sound is mixed in the draw phase, after LateUpdate (SystemOrder::Sound) ---
    void Draw(const FrameInfo& frame) override;

private:
    friend class AudioSource;
    int Join(AudioSource* source);
    void Leave(int index);

    std::vector<AudioSource*> sources_;
    std::vector<float> buffer_;
    ClockedFrames silentClock_{48000};
};

}  // namespace platform
