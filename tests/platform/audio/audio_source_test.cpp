// Sources in an engine: play, stop, one-shots, live volume and pitch, the enabled flag, pacing on the
// virtual clock, the recorder, and silence without an output.
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/wav_recorder.h"
#include "platform/runtime/engine.h"

namespace platform {
namespace {

// Keeps what it is handed, paced like the headless recorder.
class Capture final : public AudioOutput {
public:
    std::vector<float> samples;
    // At 1000 Hz mono a sample's index is its time in milliseconds, which At relies on. The clock
    // turns seconds into whole frames and carries fractions from one call to the next.
    ClockedFrames clock{1000};
    int sampleRate() const override { return 1000; }
    int channels() const override { return 1; }
    int FramesFor(double seconds) override { return clock.Next(seconds); }
    // With one channel a frame is one float, so s + frames is the end of the data; more channels
    // would need frames times channels.
    void Write(const float* s, int frames) override { samples.insert(samples.end(), s, s + frames); }
};

class AudioSourceTest : public ::testing::Test {
protected:
    Engine engine;
    Capture capture;

    // The output is handed over as a plain pointer to a fixture member, so TearDown must detach it
    // before capture is destroyed.
    void SetUp() override {
        Audio::SetOutput(&capture);
        auto tone = std::make_shared<AudioClip>();
        tone->sampleRate = 1000;
        // A constant level makes a captured sample equal to 0.5 times the gains in force, or the
        // sum of that over layered sounds.
        tone->samples.assign(500, 0.5f);  // half a second
        Clips::Add("test/tone.wav", tone);
    }
    void TearDown() override {
        Audio::SetOutput(nullptr);
        Clips::Clear();
    }
    AudioSource* Source(bool loop = false) {
        auto* s = engine.ActiveScene().CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = Asset<AudioClip>("test/tone.wav");
        s->loop = loop;
        return s;
    }
    // Each frame is 0.1 s, or 100 captured samples, so the half-second clip lasts five frames at
    // normal pitch.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(0.1);
    }
    // Time counts from the first captured sample of the test, not from a Play. Rounding keeps a
    // product just under a whole number from picking the sample before, and at() throws if that
    // time has not been rendered yet.
    float At(double seconds) const { return capture.samples.at(static_cast<size_t>(std::lround(seconds * 1000))); }
};

TEST_F(AudioSourceTest, TheOutputGetsExactlyTheRunsLength) {
    Source();
    // One frame is 16.67 samples: always rounding down would give 960 in total and rounding to
    // nearest 1020, so only carrying the remainder reaches 1000.
    for (int i = 0; i < 60; ++i) engine.Frame(1.0 / 60);
    EXPECT_EQ(capture.samples.size(), 1000u);
}

TEST_F(AudioSourceTest, PlayStopAndIsPlaying) {
    AudioSource* s = Source();
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Run(3);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->playbackTime(), 0.3, 1e-9);
    // Six frames reach 0.6 s but the clip ends at 0.5 s, so the sample at 0.55 s checks that the
    // rest of the frame it ended in is filled with silence.
    Run(3);
    EXPECT_FALSE(s->isPlaying()) << "a clip that is not looping ends";
    EXPECT_FLOAT_EQ(At(0.25), 0.5f);
    EXPECT_FLOAT_EQ(At(0.55), 0.0f);
    // This second play starts at 0.6 s of captured time, so 0.65 s falls in its only audible frame
    // and 0.75 s in the frame after Stop.
    s->Play();
    Run(1);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    Run(1);
    EXPECT_FLOAT_EQ(At(0.65), 0.5f);
    EXPECT_FLOAT_EQ(At(0.75), 0.0f) << "Stop is heard at once";
}

TEST_F(AudioSourceTest, LoopsRunOnAndPlayRestarts) {
    AudioSource* s = Source(true);
    s->Play();
    Run(12);
    EXPECT_TRUE(s->isPlaying());
    // 1.2 s through a 0.5 s loop is two full passes plus 0.2 s; the playback time wraps with the
    // clip.
    EXPECT_NEAR(s->playbackTime(), 0.2, 1e-9);
    s->Play();
    EXPECT_NEAR(s->playbackTime(), 0.0, 1e-9) << "from its beginning";
}

TEST_F(AudioSourceTest, OneShotsLayerAndFollowTheSourcesVolumeAndPitch) {
    AudioSource* s = Source();
    s->PlayOneShot(Asset<AudioClip>("test/tone.wav"), 0.5f);
    s->PlayOneShot(Asset<AudioClip>("test/tone.wav"), 1.0f);
    EXPECT_FALSE(s->isPlaying()) << "one-shots are not the source's clip";
    EXPECT_EQ(s->oneShotCount(), 2);
    Run(1);
    // The two layers add up: 0.5 * 0.5 + 0.5 * 1.0 = 0.75.
    EXPECT_FLOAT_EQ(At(0.05), 0.75f);
    s->volume = 0.02f;
    Run(1);
    EXPECT_NEAR(At(0.15), 0.75f * 0.02f, 1e-6) << "a volume change reaches what already plays";
    s->volume = 1.0f;
    s->pitch = 2.0f;
    Run(1);  // 0.2 s of clip at double speed: 0.1 + 0.1 + 0.2 = 0.4 s played
    Run(1);  // the last 0.1 s of clip ends half way through this frame
    EXPECT_EQ(s->oneShotCount(), 0);
    // At 0.3 s of captured time 0.1 s of clip is left, which double speed plays in 0.05 s. The
    // sound therefore ends at 0.35 s, between these two samples.
    EXPECT_FLOAT_EQ(At(0.34), 0.75f);
    EXPECT_FLOAT_EQ(At(0.36), 0.0f);
    s->PlayOneShot(Asset<AudioClip>("test/tone.wav"));
    s->Stop();
    EXPECT_EQ(s->oneShotCount(), 0) << "Stop ends the one-shots too";
}

TEST_F(AudioSourceTest, ADisabledSourceIsSilentAndPlaysNothing) {
    AudioSource* s = Source(true);
    s->Play();
    Run(1);
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    // Calls made while disabled are dropped, not kept for later: the source is still not playing
    // once it is enabled again, and the earlier loop does not resume either.
    s->Play();
    s->PlayOneShot(Asset<AudioClip>("test/tone.wav"));
    Run(1);
    EXPECT_FLOAT_EQ(At(0.15), 0.0f);
    s->SetEnabled(true);
    EXPECT_FALSE(s->isPlaying());
    // The source is already enabled here, so it is switched off and on to give playOnAwake an
    // enabling to act on.
    s->playOnAwake = true;
    s->SetEnabled(false);
    s->SetEnabled(true);
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake starts the clip when enabled";
}

TEST_F(AudioSourceTest, TimeScaleZeroKeepsTheMusic) {
    AudioSource* s = Source(true);
    s->Play();
    engine.SetTimeScale(0.0f);
    Run(2);
    // Playback advances by the unscaled frame time, so two frames still move it 0.2 s while the
    // game's time stands still.
    EXPECT_NEAR(s->playbackTime(), 0.2, 1e-9);
    EXPECT_FLOAT_EQ(At(0.15), 0.5f);
}

TEST_F(AudioSourceTest, WithoutAnOutputSoundsStillEndOnTime) {
    Audio::SetOutput(nullptr);
    AudioSource* s = Source();
    s->Play();
    s->PlayOneShot(Asset<AudioClip>("test/tone.wav"));
    // 0.4 s is short of the clip's end and the next two frames pass it, so playback time must
    // advance with no output asking for samples.
    Run(4);
    EXPECT_TRUE(s->isPlaying());
    Run(2);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotCount(), 0);
    EXPECT_TRUE(capture.samples.empty());
}

TEST_F(AudioSourceTest, AMissingClipLogsAndPlaysNothing) {
    AudioSource* s = Source();
    s->clip = Asset<AudioClip>("test/missing.wav");
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot(Asset<AudioClip>("test/missing.wav"));
    EXPECT_EQ(s->oneShotCount(), 0);
}

TEST_F(AudioSourceTest, TheRecorderWritesAPlayableFileOfTheRunsLength) {
    auto path = (std::filesystem::temp_directory_path() / "flipcrowd_recorder_test.wav").string();
    {
        WavRecorder recorder(1000, 1);
        std::string error;
        ASSERT_TRUE(recorder.Open(path, error)) << error;
        Audio::SetOutput(&recorder);
        Source()->Play();
        Run(10);
        // The recorder is detached before it is closed and leaves its scope, so the engine holds
        // no pointer to it afterwards.
        Audio::SetOutput(nullptr);
        EXPECT_TRUE(recorder.Close(error)) << error;
    }
    AudioClip back;
    std::string error;
    ASSERT_TRUE(ReadWavFile(path, back, error)) << error;
    // Ten frames of 0.1 s at 1000 Hz make 1000 frames: the tone fills the first 500 and silence
    // the rest, so sample 100 is tone and sample 600 is not.
    EXPECT_EQ(back.frames(), 1000);
    EXPECT_NEAR(back.samples[100], 0.5f, 1e-4);
    EXPECT_EQ(back.samples[600], 0.0f);
    std::filesystem::remove(path);
    WavRecorder nowhere;
    EXPECT_FALSE(nowhere.Open("/no/such/folder/x.wav", error));
}

}  // namespace
}  // namespace platform
