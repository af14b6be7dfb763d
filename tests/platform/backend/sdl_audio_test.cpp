// The desktop sound device on SDL's own drivers, no sound card needed: "disk" opens and takes the mix,
// a driver that cannot open leaves the game silent with one log line.
#include "platform/backend/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace platform {
namespace {

// The fixture collects every log message above or below Info, so a test can demand silence or
// exactly one line. SDL takes its driver from the environment, so a test sets the variables before
// calling Open, and TearDown clears them so the next test does not inherit them. An opened device
// shows up as Audio::Output() until its owner is destroyed.
class SdlAudioTest : public ::testing::Test {
protected:
    std::vector<std::string> lines;
    int sink = 0;
    void SetUp() override {
        sink = Log::AddSink([this](LogLevel level, std::string_view m) {
            if (level != LogLevel::Info) lines.emplace_back(m);
        });
    }
    void TearDown() override {
        // The sink's lambda captures this, so it must be gone before the fixture is.
        Log::RemoveSink(sink);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

TEST_F(SdlAudioTest, TheDiskDriverOpensInstallsItselfAndTakesTheMix) {
    auto file = std::filesystem::temp_directory_path() / "flipcrowd_sdl_audio_test.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        // The enclosing block ends the device's life before the uninstall check and before the
        // file is removed.
        auto audio = backend::SdlAudio::Open();
        ASSERT_NE(audio, nullptr) << (lines.empty() ? "" : lines[0]);
        EXPECT_EQ(Audio::Output(), audio.get());
        EXPECT_EQ(audio->channels(), 2);
        int wanted = audio->FramesFor(1.0 / 60);
        EXPECT_GT(wanted, audio->sampleRate() / 60) << "a frame's worth and a lead";
        // Two interleaved samples per frame, matching the channel count checked above.
        std::vector<float> mix(static_cast<size_t>(wanted) * 2, 0.25f);
        audio->Write(mix.data(), wanted);
        EXPECT_LT(audio->FramesFor(1.0 / 60), wanted) << "what is queued counts against the next frame";
    }
    EXPECT_EQ(Audio::Output(), nullptr) << "uninstalled when closed";
    EXPECT_TRUE(lines.empty());
    std::filesystem::remove(file);
}

TEST_F(SdlAudioTest, NoDeviceMeansSilenceAndOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto audio = backend::SdlAudio::Open();
    EXPECT_EQ(audio, nullptr);
    EXPECT_EQ(Audio::Output(), nullptr);
    // An ASSERT, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("playing silent"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace platform
