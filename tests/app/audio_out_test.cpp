// --audio-out: a headless run writes what it would play, mixed on the virtual clock, as a 16-bit WAV file.
// Runs the real binary on the game scene and on a small scene whose button plays an effect.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/clip.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;

// Fixture for runs of the real binary. A test calls Switches to write the settings, then Record to
// run the binary with them and load the resulting WAV, then Rms to measure loudness over a span of
// seconds. Settings must be written before the run they are meant for, and stay in force for later
// runs until rewritten.
class AudioOutTest : public ::testing::Test {
protected:
    testsupport::RunFolder run{"audio"};

    void SetUp() override {
        fs::create_directories(run / "data");
        // A scene of the game's own clips and sources, with a button that plays the enemy-hit effect.
        fs::create_directories(run / "content");
        // With no copy options this takes the files directly inside the sounds folder and does not
        // descend into subfolders.
        fs::copy(testsupport::ContentDir() / "sounds", run / "content/sounds");
        run.Write("content/scenes/Sounds.json", R"({"objects": [
  {"name": "SoundManager",
   "components": [{"type": "SoundManager", "_MusicMuteObj": "SoundManager/MusicMute",
                   "_SFXMuteObj": "SoundManager/SFXMute", "_VibratibeMuteObj": "SoundManager/VibrationMute",
                   "_AudioSource": "SoundManager/Music", "_AudioEffectsSource": "SoundManager/Effects",
                   "_PitchRange": {"min": 1, "max": 1.5}, "_EnemyHit": "sounds/EnemyHit.wav"}],
   "children": [
     {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/Music.wav", "loop": true, "volume": 0.7}]},
     {"name": "Effects", "components": [{"type": "AudioSource"}]},
     {"name": "MusicMute", "active": false}, {"name": "SFXMute", "active": false},
     {"name": "VibrationMute", "active": false}]},
  {"name": "Hit", "components": [{"type": "Button", "onClick": [
     {"target": "SoundManager", "component": "SoundManager", "method": "PlayEnemyHitSound"}]}]}
]})");
        // The first press comes at 1.0 s, so the second before it holds music alone and serves as
        // the baseline; three presses 50 ms apart put the effect well inside the 1.0 to 1.3 s
        // window measured below.
        run.WriteInput("1.0 button Hit\n1.05 button Hit\n1.1 button Hit\n", "hits.input");
    }

    void Switches(int music, int sfx, int vibration) {
        run.WriteSettings({{"MusicVolume", music}, {"SFXVolume", sfx}, {"Vibrations", vibration}});
    }
    // Runs the binary headless for `seconds` and reads the sound file back.
    platform::AudioClip Record(double seconds, bool soundsScene) {
        std::vector<std::string> args = {"--headless",
                                         "--seconds",
                                         std::to_string(seconds),
                                         "--data-dir",
                                         (run / "data").string(),
                                         "--audio-out",
                                         (run / "out.wav").string()};
        // Only the small scene gets its own content folder and the scripted presses; otherwise the
        // binary starts with its default content and scene and no input file.
        if (soundsScene)
            args.insert(args.end(), {"--content", (run / "content").string(), "--scene", "Sounds", "--input",
                                     (run / "hits.input").string()});
        const testsupport::Exit exit = run.Run(args);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void and this one returns the clip.
        EXPECT_TRUE(exit.Ok()) << exit.Output();
        platform::AudioClip clip;
        std::string error;
        EXPECT_TRUE(platform::ReadWavFile((run / "out.wav").string(), clip, error)) << error;
        return clip;
    }
    // Root mean square of the samples between two times in seconds, over all channels together.
    // Times become whole frames before the multiplication by the channel count, so a span starts
    // on a frame boundary: 1.0 s of 44100 Hz stereo starts at sample 88200. The end is capped at
    // the clip's length, and an empty span gives 0.
    static double Rms(const platform::AudioClip& c, double from, double to) {
        size_t a = static_cast<size_t>(from * c.sampleRate) * c.channels;
        size_t b = std::min(c.samples.size(), static_cast<size_t>(to * c.sampleRate) * c.channels);
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += double(c.samples[i]) * c.samples[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
    }
};

TEST_F(AudioOutTest, TheGameSceneCarriesItsMusicForTheWholeRun) {
    Switches(1, 1, 1);
    platform::AudioClip music = Record(2.0, false);
    EXPECT_EQ(music.sampleRate, 44100);
    EXPECT_EQ(music.channels, 2);
    EXPECT_EQ(music.frames(), 2 * 44100) << "the run's length on the virtual clock";
    EXPECT_GT(Rms(music, 0.0, 1.0), 0.02);
    // Each second is measured separately, so music that stopped halfway would fail here even
    // though the first half is loud enough.
    EXPECT_GT(Rms(music, 1.0, 2.0), 0.02);
    Switches(0, 1, 1);
    // Exact comparison works because the sum of squares is zero only when every sample is zero.
    EXPECT_EQ(Rms(Record(2.0, false), 0.0, 2.0), 0.0);
}

TEST_F(AudioOutTest, SilentWithEverySwitchOffAndLouderWhereEffectsPlay) {
    Switches(0, 0, 0);
    platform::AudioClip off = Record(2.0, true);
    // Rms of an empty clip is also 0, so the length is checked to show that the silence was really
    // recorded.
    EXPECT_EQ(off.frames(), 2 * 44100);
    EXPECT_EQ(Rms(off, 0.0, 2.0), 0.0) << "hits with every switch off play at volume 0";

    Switches(1, 0, 0);
    platform::AudioClip musicOnly = Record(2.0, true);
    double before = Rms(musicOnly, 0.5, 1.0);
    EXPECT_GT(before, 0.02);
    // The tolerance is wide because music varies in loudness from one window to the next: with a
    // baseline of 0.1, anything from 0.02 to 0.18 passes.
    EXPECT_NEAR(Rms(musicOnly, 1.0, 1.3), Rms(musicOnly, 0.5, 1.0), before * 0.8) << "no effect with effects off";

    Switches(1, 1, 0);
    platform::AudioClip both = Record(2.0, true);
    EXPECT_NEAR(Rms(both, 0.5, 1.0), before, 1e-6) << "the same music up to the first hit";
    // Compares the same window of two runs, so the music's own changes in loudness do not count
    // towards the required rise of half.
    EXPECT_GT(Rms(both, 1.0, 1.3), 1.5 * Rms(musicOnly, 1.0, 1.3)) << "the hits are heard over the music";
}

TEST_F(AudioOutTest, AnUnwritableSoundFileIsAUsageError) {
    const testsupport::Exit exit = run.Run({"--headless", "--seconds", "0.1", "--data-dir", (run / "data").string(),
                                            "--audio-out", "/no/such/folder/x.wav"});
    // Checks both the exit code and the path in the error output, so a failure for some other
    // reason does not pass.
    EXPECT_EQ(exit.code, 2);
    EXPECT_NE(exit.err.find("/no/such/folder/x.wav"), std::string::npos) << exit.err;
}

}  // namespace
