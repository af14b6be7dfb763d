// The menu's actions: the two pauses, wiping every stored setting, and the outside links.
#include <gtest/gtest.h>

#include "game/ui/gui_manager.h"
#include "platform/services/app.h"
#include "tests/game/ui/ui_fixture.h"

namespace uitest {
namespace {

// Links are checked without leaving the process: the listener records each address the application
// is asked to open, and the tests compare that record with what the menu should have asked for.
class MenuTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        platform::Application::SetOpenUrlBackendEnabled(false);  // nothing leaves the test
        // The lambda holds this fixture's pointer, so the id is kept for TearDown to unhook it
        // before the fixture is gone.
        linkListener =
            platform::Application::AddOpenUrlListener([this](std::string_view url) { opened.emplace_back(url); });
    }
    void TearDown() override {
        platform::Application::RemoveOpenUrlListener(linkListener);
        // The switch belongs to the whole application rather than to this fixture, so it is put
        // back for whatever test runs next.
        platform::Application::SetOpenUrlBackendEnabled(true);
        UITest::TearDown();
    }
    // Looked up on every call because loading a scene replaces the component; a scene with the UI
    // object and its GUIManager must be loaded first.
    game::GUIManager& menu() { return *Find("UI")->GetComponent<game::GUIManager>(); }

    std::vector<std::string> opened;
    int linkListener = 0;
};

// The menu's pause stops the run; the HUD's creeps at a hundredth; either resume brings back full speed.
TEST_F(MenuTest, TheMenusPauseStandsStillWhereTheHudsCreeps) {
    for (bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "menu" : "HUD");
        const float scale = fromMenu ? 0.0f : 0.01f;
        Load(SceneWith(OneLevel()));
        session().StartGame();
        const float z0 = player().transform()->position().z;
        if (fromMenu)
            menu().PauseGame();
        else
            ui().OnGamePaused();
        EXPECT_EQ(engine->timeScale(), scale);
        RunSeconds(2.0);
        // At 5 units a second for 2 s of unscaled time, the HUD's pause lets the runner creep 5 *
        // 2 * 0.01 = 0.1 and the menu's 0. The 0.05 tolerance is half that gap, so a full stop
        // would fail the HUD case.
        EXPECT_NEAR(player().transform()->position().z - z0, 5.0f * 2.0f * scale, 0.05f);
        if (fromMenu)
            menu().ResumeGame();
        else
            ui().OnGameResumed();
        EXPECT_EQ(engine->timeScale(), 1.0f);
    }
}

TEST_F(MenuTest, ResetEverythingWipesEveryKeyAndPlaysTheLevelSceneFromTheDefaults) {
    for (auto [key, value] : {std::pair{"Level", 2},
                              {"Money", 500},
                              {"SpeedLevel", 3},
                              {"MultiplierLevel", 2},
                              {"Tutorial", 1},
                              {"MusicVolume", 0},
                              {"SomethingElse", 9}})
        settings.SetInt(key, value);
    Load(SceneWith(flowtest::ThreeLevels()));
    EXPECT_EQ(levels().externalLevel, 2);
    // Pausing first puts the time scale at 0, so the 1 read after the reset has to come from the
    // reset itself.
    menu().PauseGame();
    menu().ResetEverything();
    EXPECT_EQ(engine->timeScale(), 1.0f);
    // The level scene is replaced during these frames; the checks below read the new scene's
    // objects.
    Frame(2);
    // Presence is tested rather than value: a leftover MusicVolume of 0 would read just like a
    // missing key with default 0.
    for (const char* key :
         {"Level", "Money", "SpeedLevel", "MultiplierLevel", "Tutorial", "MusicVolume", "SomethingElse"})
        EXPECT_FALSE(settings.HasKey(key)) << key;
    EXPECT_EQ(levels().externalLevel, 1);
    EXPECT_EQ(TextOf("UI/Coins"), "0");
    EXPECT_EQ(ui().TutorialComplete(), 0);
    EXPECT_EQ(settings.GetInt("SlideTutorialCount", 0), 1) << "the only key the new scene writes";
    EXPECT_EQ(session().state, game::GameState::Idle);
}

TEST_F(MenuTest, RateUsOpensTheStoreOfTheRunningPlatformOnly) {
    using platform::RuntimePlatform;
    Load(SceneWith(OneLevel()));
    struct Case {
        RuntimePlatform platform;
        std::string url;  // empty: nothing opens
    };
    // Built after the load because the expected addresses are read from the loaded menu.
    const Case cases[] = {
        {RuntimePlatform::IPhonePlayer, menu().appStoreURL},
        {RuntimePlatform::Android, menu().playStoreURL},
        {RuntimePlatform::LinuxPlayer, ""},
        {RuntimePlatform::WindowsPlayer, ""},
        {RuntimePlatform::OSXPlayer, ""},
        {RuntimePlatform::WebGL, ""},
        // The editor counts as the iPhone only when it runs on Windows.
        {RuntimePlatform::Editor,
         platform::Application::BuiltPlatform() == RuntimePlatform::WindowsPlayer ? menu().appStoreURL : ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Application::PlatformName(c.platform));
        opened.clear();
        platform::Application::SetPlatformOverride(c.platform);
        menu().RateUs();
        // Comparing the whole list also catches a link opened twice.
        EXPECT_EQ(opened, c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
    }
}

// Links are web pages: the menu opens http and https links and nothing else a scene might set.
TEST_F(MenuTest, OnlyWebLinksOpen) {
    Load(SceneWith(OneLevel()));
    struct Case {
        std::string url;
        bool opens;
    };
    // The upper-case HTTP case holds the scheme check to ignoring letter case.
    for (const Case& c :
         {Case{"https://flipcrowd.example/privacy", true}, Case{"HTTP://flipcrowd.example/p", true},
          Case{"market://details?id=com.flipcrowd.game", false}, Case{"file:///etc/passwd", false},
          Case{"javascript:alert(1)", false}, Case{"instagram://user?username=flipcrowd", false}, Case{"", false}}) {
        SCOPED_TRACE(c.url);
        opened.clear();
        menu().privacyPolicyURL = c.url;
        menu().OpenPrivacyPolicy();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
    // One warning for each refused address: market, file, javascript, instagram and the empty one,
    // which is refused aloud too.
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "only http and https links are opened"), 5);
    opened.clear();
    menu().OpenInstagramPage();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << "the shipped defaults are web links";
}

}  // namespace
}  // namespace uitest
