/*
 * Resamples each playing clip to the output rate and adds it to the buffer. MixVoices rejects
 * unusable sizes and skips voices that are finished or have no clip; MixOne does the rest. What
 * carries over between buffers is the voice's own position and finished flag, so consecutive calls
 * continue without a seam.
 */
#include "platform/audio/mixer.h"

#include <cmath>

namespace platform {

namespace {

void MixOne(Voice& v, float* out, int frames, int channels, int sampleRate) {
    const AudioClip& clip = *v.clip;
    const int64_t length = clip.frames();
    if (length <= 0) {
        v.finished = true;
        return;
    }
    // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output moves 0.91875
    // a step.
    const double step = v.pitch > 0.0f ? static_cast<double>(v.pitch) * clip.sampleRate / sampleRate : 0.0;
    if (!out) {
        // Nobody listens: move on without reading a sample.
        v.position += step * frames;
        if (v.position >= static_cast<double>(length)) {
            if (v.loop)
                v.position = std::fmod(v.position, static_cast<double>(length));
            else
                v.finished = true;
        }
        return;
    }
    const int in = clip.channels;
    const float* s = clip.samples.data();
    for (int f = 0; f < frames; ++f) {
        if (v.position >= static_cast<double>(length)) {
            if (!v.loop) {
                v.finished = true;
                return;
            }
            // One step can pass several whole loops of a short clip, hence fmod: position 250.5 in
            // a 100-frame clip becomes 50.5.
            v.position = std::fmod(v.position, static_cast<double>(length));
        }
        {
            const int64_t i0 = static_cast<int64_t>(v.position);
            // The last frame blends towards frame 0 when looping, so the seam does not click;
            // otherwise it blends with itself rather than read past the end.
            const int64_t i1 = i0 + 1 < length ? i0 + 1 : (v.loop ? 0 : i0);
            const float t = static_cast<float>(v.position - static_cast<double>(i0));
            float* o = out + static_cast<ptrdiff_t>(f) * channels;
            if (in == 1) {
                const float x = (s[i0] + (s[i1] - s[i0]) * t) * v.gain;
                for (int c = 0; c < channels; ++c) o[c] += x;
            } else {
                const float l = s[i0 * 2] + (s[i1 * 2] - s[i0 * 2]) * t;
                const float r = s[i0 * 2 + 1] + (s[i1 * 2 + 1] - s[i0 * 2 + 1]) * t;
                if (channels == 1) {
                    o[0] += (l + r) * 0.5f * v.gain;
                } else {
                    o[0] += l * v.gain;
                    o[1] += r * v.gain;
                    for (int c = 2; c < channels; ++c) o[c] += (l + r) * 0.5f * v.gain;
                }
            }
        }
        v.position += step;
    }
    // A voice that ended exactly on this buffer's last frame is finished now, not one buffer late.
    if (!v.loop && v.position >= static_cast<double>(length)) v.finished = true;
}

}  // namespace

void MixVoices(std::span<Voice> voices, float* out, int frames, int channels, int sampleRate) {
    if (frames <= 0 || channels <= 0 || sampleRate <= 0) return;
    for (Voice& v : voices)
        if (!v.finished && v.clip) MixOne(v, out, frames, channels, sampleRate);
}

}  // namespace platform
