// WebAudio: the page's sound, an AudioOutput that plays what the mixer made through Web Audio. Browsers
// start sound only after the player touched the page, so it waits for the first tap, click or key.
//
// Contract:
// - Create() sets the page up to make its AudioContext on the first touch, click or key press (inside
//   that event, as browsers require). Without Web Audio it returns null: the game plays silent.
// - Poll() once a frame, before the engine's frame: while the context runs it is the installed output
//   (Audio::SetOutput); while it does not (before the first tap, a phone call took the sound) it is not, so
//   sources go on playing on time, unheard, as with no device at all.
// - FramesFor keeps about this frame's length plus 60 ms scheduled ahead; Write schedules the frames right
//   after what is already scheduled (stereo, the context's rate), so the pieces join without gaps.
// - The destructor uninstalls it and closes the context. Main thread only.
#pragma once

#include <memory>

#include "platform/audio/audio_system.h"

namespace platform::backend {

class WebAudio final : public AudioOutput {
public:
    static std::unique_ptr<WebAudio> Create();
    ~WebAudio() override;

    void Poll();
    bool running() const { return running_; }

    int sampleRate() const override { return rate_; }
    int channels() const override { return 2; }
    int FramesFor(double seconds) override;
    void Write(const float* samples, int frames) override;

private:
    WebAudio() = default;
    int rate_ = 48000;
    bool running_ = false;
};

}  // namespace platform::backend
