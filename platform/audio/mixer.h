// The mixer: plays voices (a clip, where it is in it, how fast and how loud) into an output buffer. A
// plain function over plain data, so tests drive it on buffers directly and the audio system, the desktop
// device and the headless recorder all hear the same thing.
//
// Contract:
// - MixVoices adds every voice into `out` (interleaved, `channels` per frame, `frames` frames at
//   `sampleRate`); it never clears `out`. Pass out = null to advance the voices without sound.
// - A voice steps through its clip by pitch x clip rate / output rate frames per output frame, reading
//   between samples by linear interpolation: pitch 2 plays the clip in half the time, an octave up. A
//   pitch of 0 or below holds the voice still.
// - A looping voice wraps to its start; another one is marked finished after its last frame and adds
//   nothing more. Mono clips go to every output channel; stereo clips to a mono output as their average.
// - Gain multiplies every sample; the sum is not limited (the output decides how to clip).
#pragma once

#include <span>

#include "platform/audio/clip.h"

namespace platform {

struct Voice {
    const AudioClip* clip = nullptr;
    double position = 0.0;  // in clip frames
    float pitch = 1.0f;
    float gain = 1.0f;
    bool loop = false;
    bool finished = false;
};

void MixVoices(std::span<Voice> voices, float* out, int frames, int channels, int sampleRate);

}  // namespace platform
