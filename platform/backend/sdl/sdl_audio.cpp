/*
 * Opens an SDL output in queue mode and feeds it from the main loop. FramesFor tells the mixer how
 * many frames the queue lacks, and Write pushes them. The open device is installed as Audio's
 * output until the destructor takes it out again.
 */
#include "platform/backend/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace platform::backend {

std::unique_ptr<SdlAudio> SdlAudio::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::WarningF("Sound: no audio driver ({}); playing silent", SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued: the main loop pushes each frame's mix
    // Only the rate may differ from the request; SDL converts the rest. So rate_ comes from
    // `have`, while channels_ stays 2.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Log::WarningF("Sound: no audio device opens ({}); playing silent", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    audio->device_ = device;
    audio->rate_ = have.freq;
    audio->channels_ = 2;
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device, 0);
    Audio::SetOutput(audio.get());
    return audio;
}

SdlAudio::~SdlAudio() {
    // Leaves another output alone if one was installed since.
    if (Audio::Output() == this) Audio::SetOutput(nullptr);
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::FramesFor(double seconds) {
    // Keep about this frame's length plus 60 ms queued: enough to ride out a late frame, short enough
    // that an effect follows its hit at once.
    const int bytesPerFrame = static_cast<int>(sizeof(float)) * channels_;
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(device_)) / bytesPerFrame;
    // A 1/60 s frame at 48000 Hz aims for 3680 frames; with 2880 queued, 800 are asked for. A long
    // stall counts as 0.1 s at most.
    const int lead = static_cast<int>(std::lround((std::clamp(seconds, 0.0, 0.1) + 0.06) * rate_));
    return std::max(0, lead - queued);
}

void SdlAudio::Write(const float* samples, int frames) {
    if (frames <= 0) return;
    if (SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames * channels_ * static_cast<int>(sizeof(float)))) !=
        0)
        Log::WarningF("Sound: the device refused {} frames: {}", frames, SDL_GetError());
}

}  // namespace platform::backend
