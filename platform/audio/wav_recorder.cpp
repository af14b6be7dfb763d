/*
 * Streams float samples to disk as 16-bit PCM behind a 44-byte header. Open writes that header
 * with a data size of zero, Write appends converted samples and counts frames, and Close goes back
 * to fill in the sizes from that count.
 */
#include "platform/audio/wav_recorder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Lowest byte first, as WAV wants on any host: 44100 (0xAC44) in 4 bytes is 44 AC 00 00.
void Put(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The RIFF size leaves out its own 8 leading bytes, so it is the 36 remaining header bytes plus
// the data.
std::string Header(int rate, int channels, uint32_t dataBytes) {
    std::string h = "RIFF";
    Put(h, 36 + dataBytes, 4);
    h += "WAVEfmt ";
    Put(h, 16, 4);
    Put(h, 1, 2);
    Put(h, static_cast<uint32_t>(channels), 2);
    Put(h, static_cast<uint32_t>(rate), 4);
    Put(h, static_cast<uint32_t>(rate * channels * 2), 4);
    Put(h, static_cast<uint32_t>(channels * 2), 2);
    Put(h, 16, 2);
    h += "data";
    Put(h, dataBytes, 4);
    return h;
}
}  // namespace

WavRecorder::~WavRecorder() {
    std::string ignored;
    Close(ignored);
}

bool WavRecorder::Open(const std::string& path, std::string& error) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = fmt::format("cannot write the sound file {}", path);
        return false;
    }
    path_ = path;
    std::string header = Header(rate_, channels_, 0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    return true;
}

void WavRecorder::Write(const float* samples, int frames) {
    // Without an open file the samples are dropped and not counted.
    if (!out_.is_open() || frames <= 0) return;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    scratch_.clear();
    scratch_.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // NaN would pass through clamp, so non-finite samples become silence. Scaling by 32767
        // keeps both signs symmetric: 0.5 gives 16384, -0.5 gives -16384.
        float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        Put(scratch_, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))), 2);
    }
    out_.write(scratch_.data(), static_cast<std::streamsize>(scratch_.size()));
    frames_ += frames;
}

bool WavRecorder::Close(std::string& error) {
    if (!out_.is_open()) return true;
    // A WAV file holds at most 4 GiB of samples; a longer run keeps its first part readable.
    uint64_t bytes = static_cast<uint64_t>(frames_) * static_cast<uint64_t>(channels_) * 2u;
    // The cap leaves room for the 36 that Header adds, so the RIFF size cannot wrap around.
    uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36u));
    std::string header = Header(rate_, channels_, dataBytes);
    out_.seekp(0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    out_.close();
    // Checked after close() because closing flushes the buffer; a failure in an earlier write is
    // still set in the stream too.
    if (!out_) {
        error = fmt::format("could not write the whole sound file {}", path_);
        return false;
    }
    return true;
}

}  // namespace platform
