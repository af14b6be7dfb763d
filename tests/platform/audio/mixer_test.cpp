// The mixer on plain buffers: pitch by resampling, loops, ends, channel layouts and gain.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace platform {
namespace {

// Each test builds a clip in memory, points a Voice at it and passes the voice to MixVoices with
// an output buffer, a frame count, a channel count and an output rate. Results are read from two
// places: the buffer, and the voice's own position and finished flag, which MixVoices updates.
// Buffers start at zero because mixing adds to what they already hold.
AudioClip Constant(int frames, float value = 0.5f, int rate = 1000, int channels = 1) {
    AudioClip c;
    c.sampleRate = rate;
    c.channels = channels;
    c.samples.assign(static_cast<size_t>(frames * channels), value);
    return c;
}

// Looks at the first channel only and counts samples that are not exactly 0, so it gives the
// length heard only for clips whose samples are all non-zero.
int SoundingFrames(const std::vector<float>& out, int channels) {
    int n = 0;
    for (size_t f = 0; f < out.size() / channels; ++f) n += out[f * channels] != 0.0f ? 1 : 0;
    return n;
}

TEST(Mixer, PitchScalesAClipsLength) {
    const AudioClip clip = Constant(1000);
    // At pitch 2 each output frame uses up two clip frames, so 1000 last 500; at pitch 0.5 they
    // last 2000. The 3000-frame buffer outlasts all three, so each voice must also finish.
    for (auto [pitch, heard] : {std::pair{1.0f, 1000}, {2.0f, 500}, {0.5f, 2000}}) {
        Voice v{&clip};
        v.pitch = pitch;
        std::vector<float> out(3000 * 2, 0.0f);
        MixVoices({&v, 1}, out.data(), 3000, 2, 1000);
        EXPECT_EQ(SoundingFrames(out, 2), heard) << "pitch " << pitch;
        EXPECT_TRUE(v.finished);
    }
}

TEST(Mixer, PitchTwoPlaysAnOctaveUp) {
    // A 10 Hz sine at 1000 Hz read at pitch 2 crosses zero twice as often.
    AudioClip clip;
    clip.sampleRate = 1000;
    // One cycle takes 100 samples. At pitch 2 the 500 output frames span the clip's whole 1000
    // samples.
    for (int i = 0; i < 1000; ++i) clip.samples.push_back(std::sin(2 * M_PI * 10 * i / 1000.0));
    Voice v{&clip};
    v.pitch = 2.0f;
    std::vector<float> out(500, 0.0f);
    MixVoices({&v, 1}, out.data(), 500, 1, 1000);
    int crossings = 0;
    for (size_t i = 1; i < out.size(); ++i) crossings += (out[i - 1] < 0) != (out[i] < 0) ? 1 : 0;
    // Half a second of a 20 Hz tone crosses zero 19 times between its first and last sample (10 Hz: 9).
    EXPECT_NEAR(crossings, 19, 1);
    // Output frame 125 sits at clip frame 125 * 2 = 250.
    EXPECT_NEAR(out[125], std::sin(2 * M_PI * 10 * 250 / 1000.0), 1e-3);
}

TEST(Mixer, ClipRatesAreConvertedToTheOutputRate) {
    const AudioClip clip = Constant(500, 0.5f, 22050);
    Voice v{&clip};
    std::vector<float> out(2000, 0.0f);
    // The step is 22050 / 44100 = 0.5 clip frames per output frame, so 500 clip frames fill 1000.
    MixVoices({&v, 1}, out.data(), 2000, 1, 44100);
    EXPECT_EQ(SoundingFrames(out, 1), 1000);
}

TEST(Mixer, LoopsWrapAndOthersEndMidBuffer) {
    const AudioClip clip = Constant(100);
    Voice looping{&clip};
    looping.loop = true;
    Voice once{&clip};
    std::vector<float> out(250, 0.0f);
    // The array holds copies, so results must be read from voices[], not from looping or once.
    Voice voices[] = {looping, once};
    MixVoices(voices, out.data(), 250, 1, 1000);
    EXPECT_FALSE(voices[0].finished);
    // 250 frames are two full passes of 100 and 50 into the third.
    EXPECT_NEAR(voices[0].position, 50.0, 1e-9);
    EXPECT_TRUE(voices[1].finished);
    EXPECT_FLOAT_EQ(out[50], 1.0f) << "both sum while both play";
    EXPECT_FLOAT_EQ(out[150], 0.5f);
    // Without a buffer the voices move on just the same.
    Voice silent{&clip};
    silent.loop = true;
    MixVoices({&silent, 1}, nullptr, 250, 1, 1000);
    EXPECT_NEAR(silent.position, 50.0, 1e-9);
}

TEST(Mixer, ChannelsGainAndStillVoices) {
    AudioClip stereo = Constant(10, 0.0f, 1000, 2);
    for (int f = 0; f < 10; ++f) {
        stereo.samples[f * 2] = 0.2f;
        stereo.samples[f * 2 + 1] = 0.6f;
    }
    const AudioClip mono = Constant(10, 0.5f);
    Voice a{&stereo}, b{&mono};
    b.gain = 0.5f;
    std::vector<float> outStereo(2, 0.0f), outMono(1, 0.0f);
    // Mixing advances a voice, so copies are mixed and a can start again from frame 0 for the mono
    // output below.
    Voice s1 = a, m1 = b;
    MixVoices({&s1, 1}, outStereo.data(), 1, 2, 1000);
    // Adds to the stereo voice's frame already in the buffer: the mono 0.5 at gain 0.5 puts 0.25
    // on both sides.
    MixVoices({&m1, 1}, outStereo.data(), 1, 2, 1000);
    EXPECT_FLOAT_EQ(outStereo[0], 0.2f + 0.25f);
    EXPECT_FLOAT_EQ(outStereo[1], 0.6f + 0.25f);
    Voice s2 = a;
    MixVoices({&s2, 1}, outMono.data(), 1, 1, 1000);
    // Stereo folds to mono as the average, (0.2 + 0.6) / 2.
    EXPECT_FLOAT_EQ(outMono[0], 0.4f);
    Voice still{&mono};
    still.pitch = -1.0f;
    std::vector<float> out(20, 0.0f);
    MixVoices({&still, 1}, out.data(), 20, 1, 1000);
    EXPECT_EQ(still.position, 0.0);
    EXPECT_FALSE(still.finished) << "a pitch of 0 or below holds, never reads outside the clip";
}

}  // namespace
}  // namespace platform
