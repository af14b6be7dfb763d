// --audio-out: a headless run writes what it would play, mixed on the virtual clock, as a 16-bit WAV file.
// Runs the real binary on the game scene and on a small scene whose button plays an effect.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/clip.h"

namespace {

namespace fs = std::filesystem;

// Runs the built binary through the shell and judges the WAV it leaves by exit status, length and
// loudness. SetUp gives the test its own folder with a small scene and an input script; Switches
// writes the settings, Record runs the game and loads the result, and Rms measures a time window
// of it. Switches has to come before the Record it is meant for, since the settings file sits in
// the data folder handed to the binary. A later Record writes to the same WAV path, but earlier
// clips stay in memory for comparison.
class AudioOutTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        // Test name plus process id keeps test processes running at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              (std::string("flipcrowd-audio-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        // A scene of the game's own clips and sources, with a button that plays the enemy-hit effect.
        fs::create_directories(dir / "content/scenes");
        // Needs dir/content to exist already, as fs::copy creates just the last folder of the
        // target path.
        fs::copy(fs::path(FLIPCROWD_SOURCE_DIR) / "content/sounds", dir / "content/sounds");
        // The temporary stream closes at the end of the statement, so the scene is on disk before
        // the binary starts.
        std::ofstream(dir / "content/scenes/Sounds.json") << R"({"objects": [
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
]})";
        // The three presses fall inside the 1.0 to 1.3 s window measured below, which leaves 0.5
        // to 1.0 s as music without hits.
        std::ofstream(dir / "hits.input") << "1.0 button Hit\n1.05 button Hit\n1.1 button Hit\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    void Switches(int music, int sfx, int vibration) {
        std::ofstream(dir / "data/settings.json")
            << "{\"MusicVolume\": " << music << ", \"SFXVolume\": " << sfx << ", \"Vibrations\": " << vibration << "}";
    }
    // Runs the binary headless for `seconds` and reads the sound file back.
    platform::AudioClip Record(double seconds, bool soundsScene) {
        std::string cmd = std::string("'") + FLIPCROWD_BINARY + "' --headless --seconds " + std::to_string(seconds) +
                          " --data-dir '" + (dir / "data").string() + "' --audio-out '" + (dir / "out.wav").string() +
                          "'";
        // Without these arguments the binary runs its default scene and gets no scripted presses.
        if (soundsScene)
            cmd += " --content '" + (dir / "content").string() + "' --scene Sounds --input '" +
                   (dir / "hits.input").string() + "'";
        cmd += " >/dev/null 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
        // that returns a value.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        platform::AudioClip clip;
        std::string error;
        EXPECT_TRUE(platform::ReadWavFile((dir / "out.wav").string(), clip, error)) << error;
        return clip;
    }
    // Root mean square over the interleaved samples of all channels. Multiplying by channels after
    // the cast starts the window on a whole frame: 0.5 s at 44100 Hz stereo is frame 22050, sample
    // 44100. The end is clamped to the clip, and an empty window gives 0.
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
    EXPECT_GT(Rms(music, 1.0, 2.0), 0.02);
    Switches(0, 1, 1);
    // Exact comparison with 0 is intended: the result is 0 when the samples are all zero, so faint
    // leftover music would fail.
    EXPECT_EQ(Rms(Record(2.0, false), 0.0, 2.0), 0.0);
}

TEST_F(AudioOutTest, SilentWithEverySwitchOffAndLouderWhereEffectsPlay) {
    Switches(0, 0, 0);
    platform::AudioClip off = Record(2.0, true);
    // Checked before the silence below, because Rms also returns 0 for a clip with no samples.
    EXPECT_EQ(off.frames(), 2 * 44100);
    EXPECT_EQ(Rms(off, 0.0, 2.0), 0.0) << "hits with every switch off play at volume 0";

    Switches(1, 0, 0);
    platform::AudioClip musicOnly = Record(2.0, true);
    double before = Rms(musicOnly, 0.5, 1.0);
    EXPECT_GT(before, 0.02);
    // The tolerance is wide because music changes level between passages: with before at 0.1,
    // anything from 0.02 to 0.18 passes.
    EXPECT_NEAR(Rms(musicOnly, 1.0, 1.3), Rms(musicOnly, 0.5, 1.0), before * 0.8) << "no effect with effects off";

    Switches(1, 1, 0);
    platform::AudioClip both = Record(2.0, true);
    // Such a small tolerance relies on two separate runs mixing the same music.
    EXPECT_NEAR(Rms(both, 0.5, 1.0), before, 1e-6) << "the same music up to the first hit";
    // Compares the same window in both runs, so the music's own rise or fall there cannot pass for
    // an effect.
    EXPECT_GT(Rms(both, 1.0, 1.3), 1.5 * Rms(musicOnly, 1.0, 1.3)) << "the hits are heard over the music";
}

TEST_F(AudioOutTest, AnUnwritableSoundFileIsAUsageError) {
    std::string cmd = std::string("'") + FLIPCROWD_BINARY + "' --headless --seconds 0.1 --data-dir '" +
                      (dir / "data").string() + "' --audio-out /no/such/folder/x.wav 2>'" + (dir / "err.txt").string() +
                      "'";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    // Status 2 sets this failure apart from the 0 that Record expects of a good run.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(dir / "err.txt");
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The message has to name the path, so the user can tell which argument was refused.
    EXPECT_NE(err.find("/no/such/folder/x.wav"), std::string::npos) << err;
}

}  // namespace
