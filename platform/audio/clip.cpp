/*
 * Turns WAV bytes into float samples and back, and keeps loaded clips in a process-wide cache
 * keyed by content path. A load looks in the cache, checks the name, reads the whole file into
 * memory, walks its chunks and converts the samples; only a clip that passed every step is cached.
 * Writing builds the complete file image in memory before the disk is touched.
 */
#include "platform/audio/clip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/reflect/content_library.h"

namespace platform {

namespace {

// WAV numbers are little-endian, so they are assembled byte by byte whatever the host's order. The
// top byte is cast first because shifting it as a signed int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct ClipCache {
    std::map<std::string, ClipPtr, std::less<>> clips;
};

ClipCache& Cache() {
    static ClipCache cache;
    return cache;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// Checks everything before touching `out`, so a refused file leaves the caller's clip as it was.
// Chunks may come in either order, since the data chunk is only remembered here and decoded after
// the walk.
bool ReadWav(std::span<const uint8_t> bytes, AudioClip& out, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        size_t size = U32(chunk + 4);
        size_t body = at + 8;
        // The loop condition guarantees that body is within the file, so this subtraction cannot
        // wrap, and a huge declared size is caught without being added to anything.
        if (size > bytes.size() - body) {
            // A data chunk cut short is a truncated file; other chunks must fit.
            error = fmt::format("the '{}' chunk runs past the end of the file", std::string(chunk, chunk + 4));
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                error = "the format chunk is too short";
                return false;
            }
            const uint8_t* f = bytes.data() + body;
            format = U16(f);
            channels = U16(f + 2);
            rate = static_cast<int>(U32(f + 4));
            bits = U16(f + 14);
            if (format == 0xFFFE) {
                if (size < 40) {
                    error = "the extensible format chunk is too short";
                    return false;
                }
                // The extensible header keeps the real sample format in the first two bytes of its
                // subformat field, 24 bytes into the chunk.
                format = U16(f + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = bytes.data() + body;
            dataSize = size;
        }
        // Chunks are padded to an even length and the pad byte is not counted in the size: a
        // 5-byte chunk with its body at 20 is followed by one at 26.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !data) {
        error = haveFormat ? "no data chunk" : "no format chunk";
        return false;
    }
    if (channels < 1 || channels > 2) {
        error = fmt::format("{} channels (only mono and stereo are played)", channels);
        return false;
    }
    if (rate < 1000 || rate > 384000) {
        error = fmt::format("a sample rate of {} Hz", rate);
        return false;
    }
    bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) {
        error = fmt::format("sample format {} with {} bits (PCM 8/16/24/32 or float 32 are read)", format, bits);
        return false;
    }
    size_t width = static_cast<size_t>(bits / 8);
    // Rounds down to whole frames so channels stay paired: 10 bytes of 16-bit stereo hold 5
    // samples, of which 4 are kept.
    size_t count = dataSize / width / static_cast<size_t>(channels) * static_cast<size_t>(channels);
    if (count == 0) {
        error = "no samples";
        return false;
    }
    out.sampleRate = rate;
    out.channels = channels;
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = data + i * width;
        float v = 0.0f;
        if (flt) {
            uint32_t u = U32(s);
            std::memcpy(&v, &u, 4);
            // NaN would pass through the clamp below, so non-finite samples become silence here.
            if (!std::isfinite(v)) v = 0.0f;
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            v = (static_cast<int>(s[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<int16_t>(U16(s)) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes go into the top of a 32-bit word, and the signed shift down by 8
            // extends the sign: FF FF FF becomes 0xFFFFFF00, then -1.
            int32_t x = static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24)) >> 8;
            v = x / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<int32_t>(U32(s)) / 2147483648.0);
        }
        out.samples[i] = std::clamp(v, -1.0f, 1.0f);
    }
    return true;
}

bool ReadWavFile(const std::string& path, AudioClip& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be opened", path);
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ReadWav(bytes, out, error)) {
        error = fmt::format("{}: {}", path, error);
        return false;
    }
    return true;
}

bool WriteWav16(const std::string& path, std::span<const float> interleaved, int channels, int sampleRate,
                std::string& error) {
    if (channels < 1 || sampleRate < 1) {
        error = "a WAV file needs at least one channel and a sample rate";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    bytes.reserve(44 + dataBytes);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so it is the remaining 36 header bytes plus
    // the data.
    Put32(bytes, 36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(bytes, 16);
    Put16(bytes, 1);
    Put16(bytes, static_cast<uint16_t>(channels));
    Put32(bytes, static_cast<uint32_t>(sampleRate));
    Put32(bytes, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(bytes, static_cast<uint16_t>(channels * 2));
    Put16(bytes, 16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    Put32(bytes, dataBytes);
    for (float v : interleaved) {
        float c = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends within 16 bits: 1 becomes 32767 and -1 becomes -32767.
        Put16(bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check flushes buffered bytes, so a write that fails only at that point is
    // still reported.
    out.close();
    if (!out) {
        error = fmt::format("{}: cannot be written", path);
        return false;
    }
    return true;
}

// Failures are not cached, so a later call tries the file again.
ClipPtr Clips::Load(const std::string& path, std::string& error) {
    auto& cache = Cache();
    if (auto it = cache.clips.find(path); it != cache.clips.end()) return it->second;
    if (!ContentLibrary::CheckName(AudioClip::kAssetKind, path, error)) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->name = path;
    if (!ReadWavFile(ContentLibrary::File(path), *clip, error)) return nullptr;
    cache.clips.emplace(path, clip);
    return clip;
}

// Replaces a clip already cached under this path; holders of the old pointer keep the old clip.
void Clips::Add(const std::string& path, ClipPtr clip) { Cache().clips[path] = std::move(clip); }
void Clips::Clear() { Cache().clips.clear(); }

}  // namespace platform
