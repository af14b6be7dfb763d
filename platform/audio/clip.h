// AudioClip: a sound as decoded samples, read from a WAV file in the content folder (sounds/*.wav).
//
// Contract:
// - Samples are floats in -1..1, interleaved, `channels` (1 or 2) per frame, at `sampleRate` frames a
//   second. A clip is immutable once loaded and shared by every source playing it.
// - ReadWav takes RIFF/WAVE data: PCM of 8, 16, 24 or 32 bits, or 32-bit float, mono or stereo (the plain
//   and the extensible header). Anything else, a truncated file or an empty data chunk is refused with
//   one clear reason.
// - Clips::Load(path) reads <content root>/<path> on first use and hands out the same clip afterwards;
//   a missing or bad file is an error naming the path and loads nothing. Main thread only.
// - WriteWav16 writes interleaved float samples as 16-bit PCM (clamped to -1..1, rounded).
// - In scene files a clip is an Asset<AudioClip>: its path ("sounds/Music.wav"), checked when read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct AudioClip {
    static constexpr const char* kAssetKind = "clip";

    std::string name;  // the content path it was read from
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    double length() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

using ClipPtr = std::shared_ptr<const AudioClip>;

bool ReadWav(std::span<const uint8_t> bytes, AudioClip& out, std::string& error);
bool ReadWavFile(const std::string& path, AudioClip& out, std::string& error);
bool WriteWav16(const std::string& path, std::span<const float> interleaved, int channels, int sampleRate,
                std::string& error);

class Clips {
public:
    // The shared clip of <content root>/<path> (ContentLibrary), or null with `error` set.
    static ClipPtr Load(const std::string& path, std::string& error);
    // A clip made in code, found by Load under `path` from now on (tests, generated sounds).
    static void Add(const std::string& path, ClipPtr clip);
    static void Clear();
};

}  // namespace platform
