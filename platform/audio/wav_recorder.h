// WavRecorder: an AudioOutput that writes what would be heard to a 16-bit PCM WAV file, paced by the
// frames' unscaled lengths (ClockedFrames), so a headless run of N virtual seconds gives N seconds of
// sound. Samples beyond -1..1 are clipped as a device would.
//
// Contract: Open() creates the file (false with `error` when it cannot); samples are written as they
// come; Close() (or the destructor) fills in the header's sizes and reports whether everything reached
// the disk. Main thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/audio/audio_system.h"

namespace platform {

class WavRecorder final : public AudioOutput {
public:
    WavRecorder(int sampleRate = 44100, int channels = 2)
        : rate_(sampleRate), channels_(channels), clock_(sampleRate) {}
    ~WavRecorder() override;

    bool Open(const std::string& path, std::string& error);
    bool Close(std::string& error);

    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    int FramesFor(double seconds) override { return clock_.Next(seconds); }
    void Write(const float* samples, int frames) override;
    int64_t framesWritten() const { return frames_; }

private:
    int rate_, channels_;
    ClockedFrames clock_;
    std::ofstream out_;
    std::string path_;
    int64_t frames_ = 0;
    std::string scratch_;
};

}  // namespace platform
