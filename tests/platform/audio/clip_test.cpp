// WAV files: what is read, what is refused, and the round trip through the 16-bit writer.
#include "platform/audio/clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/reflect/content_library.h"

namespace platform {
namespace {

// Builds a WAV file in memory: RIFF header, a chunk to skip, the format chunk, then the data. The
// arguments go into the header unchecked, so the same helper makes both valid files and ones the
// reader must refuse. With extensible set, the real format code moves into the sub-format field.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, std::vector<uint8_t> data,
                         bool extensible = false) {
    std::vector<uint8_t> b;
    // Appends the lowest n bytes of v, least significant first, as RIFF stores numbers: 0x1234
    // with n = 2 becomes 0x34, 0x12.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Byte by byte: gcc 12 at -O2 misreads a four-byte range insert into a fresh vector as an overflow.
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The overall RIFF size stays 0, and files built this way still have to load, so the reader
    // cannot depend on it.
    put(0, 4);
    tag("WAVE");
    tag("LIST");  // a chunk the reader skips, of odd size with its pad byte
    // The size field says 3 but four bytes follow, because RIFF chunks start on even offsets. A
    // reader that skipped only 3 would take the pad byte for the start of the next tag and never
    // find the format chunk.
    put(3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    tag("fmt ");
    // 40 is the basic 16 bytes plus the 24 written in the extensible branch: 2 + 2 + 4 + 2 + 14.
    put(extensible ? 40 : 16, 4);
    put(extensible ? 0xFFFE : format, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    if (extensible) {
        // The extension's size does not count this field itself: 2 for the valid bits, 4 for the
        // channel mask and 16 for the sub-format, whose first two bytes hold the format code.
        put(22, 2);
        put(bits, 2);
        put(3, 4);
        put(format, 2);
        for (int i = 0; i < 14; ++i) b.push_back(0);
    }
    tag("data");
    put(static_cast<uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(Wav, SampleFormatsReadToTheSameValues) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    float f = -0.5f;
    uint8_t fb[4];
    std::memcpy(fb, &f, 4);
    // Each file holds 0, 0.5 and -0.5 in its own encoding. 8-bit samples are unsigned around 128,
    // so 192 gives (192 - 128) / 128 = 0.5; 16-bit ones are signed, so 0x4000 gives 16384 / 32768
    // = 0.5 and 0xC000 gives -0.5. The wider integers carry the same top bytes.
    const Case cases[] = {
        {"8-bit", Wav(1, 1, 8000, 8, {128, 192, 64})},
        {"16-bit", Wav(1, 1, 8000, 16, {0, 0, 0, 0x40, 0, 0xC0})},
        {"24-bit", Wav(1, 1, 8000, 24, {0, 0, 0, 0, 0, 0x40, 0, 0, 0xC0})},
        {"32-bit", Wav(1, 1, 8000, 32, {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0xC0})},
        {"float", Wav(3, 1, 8000, 32, {0, 0, 0, 0, 0, 0, 0, 0x3F, fb[0], fb[1], fb[2], fb[3]})},
        {"extensible 16-bit", Wav(1, 1, 8000, 16, {0, 0, 0, 0x40, 0, 0xC0}, true)},
    };
    for (const Case& c : cases) {
        AudioClip clip;
        std::string error;
        ASSERT_TRUE(ReadWav(c.file, clip, error)) << c.what << ": " << error;
        ASSERT_EQ(clip.samples.size(), 3u) << c.what;
        EXPECT_FLOAT_EQ(clip.samples[0], 0.0f) << c.what;
        EXPECT_FLOAT_EQ(clip.samples[1], 0.5f) << c.what;
        EXPECT_FLOAT_EQ(clip.samples[2], -0.5f) << c.what;
        EXPECT_EQ(clip.sampleRate, 8000);
    }
}

TEST(Wav, BadFilesAreRefusedWithAReason) {
    auto truncated = Wav(1, 1, 8000, 16, {0, 0, 1, 0});
    for (int i = 0; i < 3; ++i) truncated.pop_back();  // the data chunk now claims more than the file holds
    // Each text must appear in the reader's error, so rewording a message there means changing it
    // here. The 6-channel case carries 12 bytes, one whole 16-bit frame, so that its length is not
    // what gets it refused.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"not a RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"runs past", truncated},
        {"6 channels", Wav(1, 6, 8000, 16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"sample format 2", Wav(2, 1, 8000, 16, {0, 0})},
        {"no samples", Wav(1, 1, 8000, 16, {})},
        {"sample rate of 0", Wav(1, 1, 0, 16, {0, 0})},
        {"", {}},
    };
    for (const auto& [why, bytes] : cases) {
        AudioClip clip;
        std::string error;
        EXPECT_FALSE(ReadWav(bytes, clip, error)) << why;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

TEST(Wav, TheWriterRoundTripsAndClipsLoadOnceFromTheContentFolder) {
    auto dir = std::filesystem::temp_directory_path() / "flipcrowd_clip_test";
    std::filesystem::create_directories(dir / "sounds");
    // Six interleaved samples in two channels make three frames. 1.5 and -2.0 lie outside the
    // range 16 bits can hold and must come back as 1 and -1.
    std::vector<float> samples = {0.0f, 0.25f, -0.25f, 1.5f, -2.0f, 0.5f};
    std::string error;
    ASSERT_TRUE(WriteWav16((dir / "sounds/t.wav").string(), samples, 2, 22050, error)) << error;
    // The content root is shared by the whole process, so it is kept here and put back at the end
    // for later tests.
    std::string root = ContentLibrary::Root();
    ContentLibrary::SetRoot(dir.string());
    ClipPtr a = Clips::Load("sounds/t.wav", error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->channels, 2);
    EXPECT_EQ(a->frames(), 3);
    // A 16-bit step is about 0.00003, so the tolerance allows for rounding but not for a wrong
    // sample.
    EXPECT_NEAR(a->samples[1], 0.25f, 1e-4);
    EXPECT_NEAR(a->samples[3], 1.0f, 1e-4) << "clipped when written";
    EXPECT_NEAR(a->samples[4], -1.0f, 1e-4);
    EXPECT_EQ(Clips::Load("sounds/t.wav", error), a) << "shared";
    EXPECT_FALSE(Clips::Load("sounds/none.wav", error));
    EXPECT_NE(error.find("sounds/none.wav"), std::string::npos);
    EXPECT_FALSE(Clips::Load("../escape.wav", error));
    // Loaded clips are kept by name, so they are dropped before the root changes; otherwise a
    // later load of the same name could get this one.
    Clips::Clear();
    ContentLibrary::SetRoot(root);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
