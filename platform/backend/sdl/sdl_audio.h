// SdlAudio: the desktop's sound device, an AudioOutput that queues the mixed sound to SDL (no callback
// thread: each frame tops the device's queue up to a short lead, so what is heard is what the frames mixed).
//
// Contract:
// - Open() initialises SDL's audio part and opens the default device (48 kHz stereo float, or what the
//   device offers) and installs itself with Audio::SetOutput. When no device opens (no sound card, a
//   driver that is missing) it logs one line and returns null: the game runs silent, never fails.
// - The destructor uninstalls itself, closes the device and shuts SDL's audio part down.
// - SDL_AUDIODRIVER picks the driver as usual ("dummy" or "disk" for tests). Main thread only.
#pragma once

#include <memory>

#include "platform/audio/audio_system.h"

namespace platform::backend {

class SdlAudio final : public AudioOutput {
public:
    static std::unique_ptr<SdlAudio> Open();
    ~SdlAudio() override;

    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    int FramesFor(double seconds) override;
    void Write(const float* samples, int frames) override;

private:
    SdlAudio() = default;
    unsigned device_ = 0;
    int rate_ = 48000;
    int channels_ = 2;
};

}  // namespace platform::backend
