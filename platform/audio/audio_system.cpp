/*
 * Paces and mixes the sound of the enabled sources once per drawn frame. Draw calls Render, which
 * gets a frame count from the output, or from a silent clock when there is none, and has each
 * source add itself to one buffer.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/audio/audio_source.h"

namespace platform {

namespace {
AudioOutput*& CurrentOutput() {
    static AudioOutput* output = nullptr;
    return output;
}
}  // namespace

int ClockedFrames::Next(double seconds) {
    if (!(seconds > 0.0)) return 0;
    total_ += seconds;
    // Rounding the running total rather than each slice keeps errors from adding up: at 48000 Hz,
    // steps of 1/144 s give 333, 334, 333, exactly 1000 after three.
    int64_t due = std::llround(total_ * rate_);
    int n = static_cast<int>(std::max<int64_t>(0, due - given_));
    given_ += n;
    return n;
}

void Audio::SetOutput(AudioOutput* output) { CurrentOutput() = output; }
AudioOutput* Audio::Output() { return CurrentOutput(); }

AudioSystem& AudioSystem::Of(Engine& engine) {
    if (auto* system = engine.System<AudioSystem>()) return *system;
    return engine.AddSystem(std::make_unique<AudioSystem>(), SystemOrder::Sound);
}

AudioSystem* AudioSystem::Find(Engine& engine) { return engine.System<AudioSystem>(); }

int AudioSystem::Join(AudioSource* source) {
    sources_.push_back(source);
    return static_cast<int>(sources_.size()) - 1;
}

// The last source fills the gap, so its stored index must be rewritten: removing 0 from A, B, C
// leaves C, B with C at 0.
void AudioSystem::Leave(int index) {
    if (index < 0 || index >= static_cast<int>(sources_.size())) return;
    sources_[static_cast<size_t>(index)] = sources_.back();
    sources_[static_cast<size_t>(index)]->listIndex_ = index;
    sources_.pop_back();
}

void AudioSystem::Render(double seconds) {
    AudioOutput* output = Audio::Output();
    if (!output) {
        int frames = silentClock_.Next(seconds);
        for (AudioSource* s : sources_) s->Mix(nullptr, frames, 2, 48000);
        return;
    }
    const int channels = std::max(1, output->channels());
    const int rate = output->sampleRate();
    int frames = output->FramesFor(seconds);
    if (frames <= 0) return;
    // Zeroed each time because the sources add to what is there.
    buffer_.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
    for (AudioSource* s : sources_) s->Mix(buffer_.data(), frames, channels, rate);
    output->Write(buffer_.data(), frames);
}

void AudioSystem::Draw(const FrameInfo& frame) { Render(frame.unscaledDeltaTime); }

}  // namespace platform
