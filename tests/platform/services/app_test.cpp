/*
 * Checks the application services that reach outside the game: opening links, naming the platform,
 * play state and frame rate, and haptics. All of them are used through static calls and keep their
 * settings between tests, so what a test changes it puts back, in its fixture's TearDown or in its
 * own last lines. For links and haptics the real backend can be switched off, and results are read
 * from listeners or from the record of plays instead.
 */
#include "platform/services/app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/haptics.h"

using platform::Application;
using platform::Haptics;
using platform::LogCapture;
using platform::LogLevel;
using platform::RuntimePlatform;

namespace {

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the backend off no real browser or mail program starts, while listeners still get
        // the links that pass.
        Application::SetOpenUrlBackendEnabled(false);
        listener = Application::AddOpenUrlListener([this](std::string_view url) { opened.emplace_back(url); });
    }
    void TearDown() override {
        // The listener captures this fixture, so leaving it registered would have later links call
        // into a destroyed object.
        Application::RemoveOpenUrlListener(listener);
        Application::SetOpenUrlBackendEnabled(true);
    }
    std::vector<std::string> opened;
    int listener = 0;
};

struct UrlCase {
    // A std::string, not a char pointer, so that a case can hold a zero byte in the middle.
    std::string url;
    const char* reported;  // what listeners get, or nullptr when the link must be refused
};

TEST_F(OpenUrlTest, OnlyKnownSchemesOfSaneShapeAreOpened) {
    // Refused links fall into groups: schemes not on the list, a missing host or address, and
    // spaces or control characters anywhere. The zero byte case gives its length, 21, because the
    // text would otherwise end at the zero: 19 characters up to the last slash, then the zero and
    // the x.
    const std::vector<UrlCase> cases = {
        {"https://ok.example/privacy?lang=en#top", "https://ok.example/privacy?lang=en#top"},
        {"http://ok.example", "http://ok.example"},
        {"mailto:team@ok.example", "mailto:team@ok.example"},
        {"market://details?id=com.example.flipcrowd", "market://details?id=com.example.flipcrowd"},
        {"itms-apps://itunes.apple.com/app/id123456", "itms-apps://itunes.apple.com/app/id123456"},
        {"HTTPS://ok.example", "https://ok.example"},  // schemes ignore case; passed on in lower case
        {"javascript:alert(1)", nullptr},
        {"javascript:", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://ok.example", nullptr},
        {"https://x y", nullptr},
        {"https://", nullptr},
        {"https:///path", nullptr},
        {"https:ok.example", nullptr},
        {"mailto:", nullptr},
        {"; rm -rf /", nullptr},
        {"$(reboot)", nullptr},
        {"", nullptr},
        {":", nullptr},
        {"https://ok.example/\nfake log line", nullptr},
        {"https://ok.example/\t", nullptr},
        {std::string("https://ok.example/\0x", 21), nullptr},
        {"https://ok.example/\x7f", nullptr},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE("url: " + c.url);
        opened.clear();
        // A new capture per case, so the counts below start from nothing.
        LogCapture log;
        bool result = Application::OpenURL(c.url);
        if (c.reported) {
            EXPECT_TRUE(result);
            EXPECT_THAT(opened, ::testing::ElementsAre(c.reported));
            EXPECT_TRUE(log.Entries().empty());
        } else {
            EXPECT_FALSE(result);
            EXPECT_TRUE(opened.empty());
            // Asserted because the check below reads the first entry, which must exist.
            ASSERT_EQ(log.Count(LogLevel::Warning), 1);
            // A refused link cannot smuggle a line break into the log.
            EXPECT_EQ(log.Entries()[0].message.find('\n'), std::string::npos);
        }
    }
}

TEST(ApplicationTest, PlatformOverrideAndNames) {
#if defined(__linux__) && !defined(__ANDROID__)
    // Android defines __linux__ too, hence the second condition around this check.
    EXPECT_EQ(Application::BuiltPlatform(), RuntimePlatform::LinuxPlayer);
#endif
    EXPECT_EQ(Application::Platform(), Application::BuiltPlatform());
    Application::SetPlatformOverride(RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(Application::Platform(), RuntimePlatform::IPhonePlayer);
    // An empty optional removes the override, so Platform falls back to the built one for the
    // tests that follow.
    Application::SetPlatformOverride(std::nullopt);
    EXPECT_EQ(Application::Platform(), Application::BuiltPlatform());

    for (auto p :
         {RuntimePlatform::LinuxPlayer, RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer,
          RuntimePlatform::Android, RuntimePlatform::IPhonePlayer, RuntimePlatform::WebGL, RuntimePlatform::Editor})
        EXPECT_EQ(Application::ParsePlatform(Application::PlatformName(p)), p) << Application::PlatformName(p);

    // Names match without regard to case and may have several spellings, but the whole text must
    // match: "ios " with a trailing space and "androidx" give no platform.
    struct {
        const char* name;
        std::optional<RuntimePlatform> platform;
    } cases[] = {
        {"ios", RuntimePlatform::IPhonePlayer},
        {"IOS", RuntimePlatform::IPhonePlayer},
        {"iPhone", RuntimePlatform::IPhonePlayer},
        {"Android", RuntimePlatform::Android},
        {"linux", RuntimePlatform::LinuxPlayer},
        {"web", RuntimePlatform::WebGL},
        {"WebGL", RuntimePlatform::WebGL},
        {"Editor", RuntimePlatform::Editor},
        {"", std::nullopt},
        {"ios ", std::nullopt},
        {"playstation", std::nullopt},
        {"androidx", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(Application::ParsePlatform(c.name), c.platform) << '"' << c.name << '"';
}

TEST(ApplicationTest, PlayingAndFrameRateDefaults) {
    EXPECT_TRUE(Application::IsPlaying());
    Application::SetPlaying(false);
    EXPECT_FALSE(Application::IsPlaying());
    Application::SetPlaying(true);

    EXPECT_EQ(Application::TargetFrameRate(), -1);
    Application::SetTargetFrameRate(60);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    // Puts back the default of -1, which the first check of this test relies on if it runs again
    // in the same process.
    Application::SetTargetFrameRate(-1);
}

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override { Haptics::ClearPlayed(); }
    void TearDown() override {
        Haptics::ClearPlayed();
        // The tests here switch the backend off, and the setting would otherwise carry over.
        Haptics::SetBackendEnabled(true);
    }
};

TEST_F(HapticsTest, EveryPlayIsRecordedAndHeardWhateverTheBackend) {
    std::vector<int> heard;
    int id = Haptics::AddListener([&](int kind) { heard.push_back(kind); });
    Haptics::Play(1);  // backend on, but SDL's controller subsystem is not up: nothing to rumble, no harm
    Haptics::SetBackendEnabled(false);
    Haptics::Play(4);
    Haptics::Play(-7);  // the game's numbers are opaque here
    Haptics::RemoveListener(id);
    // Played after the listener is removed, so 2 shows up in the record but not in heard.
    Haptics::Play(2);
    EXPECT_THAT(Haptics::Played(), ::testing::ElementsAre(1, 4, -7, 2));
    EXPECT_THAT(heard, ::testing::ElementsAre(1, 4, -7));
}

TEST_F(HapticsTest, RecordKeepsTheMostRecentPlays) {
    Haptics::SetBackendEnabled(false);
    // Enough plays to overfill the record several times. Were kMaxRecorded 4, there would be 17
    // plays, 0 to 16, and the record would hold 13 to 16: front is 17 - 4, back is 17 - 1.
    const int total = static_cast<int>(Haptics::kMaxRecorded) * 3 + 5;
    for (int i = 0; i < total; ++i) Haptics::Play(i);
    const auto& played = Haptics::Played();
    ASSERT_EQ(played.size(), Haptics::kMaxRecorded);
    EXPECT_EQ(played.front(), total - static_cast<int>(Haptics::kMaxRecorded));
    EXPECT_EQ(played.back(), total - 1);
}

}  // namespace
