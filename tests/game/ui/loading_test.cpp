// The loading screen: it reads the game scene in the background, shows the progress as a bar and a
// percentage, and is replaced by the game at a fixed frame of the virtual clock.
#include <gtest/gtest.h>

#include "game/ui/scene_loader.h"
#include "tests/game/ui/ui_fixture.h"

namespace uitest {
namespace {

json LoadingScene(const std::string& target) {
    return {
        {"objects",
         {{{"name", "UI"},
           {"components",
            {{{"type", "Canvas"}},
             {{"type", "SceneLoader"}, {"_SceneName", target}, {"_Fill", "UI/Fill"}, {"_ProgressTxt", "UI/Percent"}}}},
           {"children",
            {{{"name", "Fill"}, {"components", {{{"type", "Image"}, {"imageType", "Filled"}, {"fillAmount", 0}}}}},
             Label("Percent", "")}}}}}};
}

class LoadingTest : public UITest {
protected:
    game::SceneLoader* loader() {
        platform::GameObject* ui = Find("UI");
        return ui ? ui->GetComponent<game::SceneLoader>() : nullptr;
    }
};

// The percentage is the reported progress times 100 as the number's own text, never rounded.
TEST_F(LoadingTest, ThePercentageAndTheBarShowTheReportedProgress) {
    WriteScene("Target", {{"objects", json::array()}});
    Load(LoadingScene("Target"), "Loading");
    struct Case {
        float progress;
        bool done;
        const char* text;
        float fill;
    };
    for (Case c : {Case{0.9f, false, "90%", 0.9f}, Case{0.456f, false, "45.6%", 0.456f}, Case{0.0f, false, "0%", 0.0f},
                   Case{0.3f, true, "100%", 1.0f}}) {
        loader()->ShowProgress(c.progress, c.done);
        EXPECT_EQ(TextOf("UI/Percent"), c.text);
        EXPECT_FLOAT_EQ(ImageAt("UI/Fill")->fillAmount, c.fill) << c.text;
    }
}

TEST_F(LoadingTest, TheGameSceneReplacesTheLoadingScreenAtTheThirdFrame) {
    WriteScene("Game", SceneWith(OneLevel()));
    WriteScene("Loading", LoadingScene("Game"));
    std::string error;
    ASSERT_TRUE(engine->LoadSceneNow("Loading", &error)) << error;
    std::vector<std::string> shown;
    for (int frame = 1; frame <= 3; ++frame) {
        engine->Frame(1.0 / 60.0);
        if (frame < 3) shown.push_back(TextOf("UI/Percent"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0%", "30%"}));
    EXPECT_EQ(engine->ActiveScene().name(), "Game");
    Frame();
    EXPECT_EQ(session().state, game::GameState::Idle) << "set up and waiting for the tap";
}

TEST_F(LoadingTest, AGameThatCannotBeLoadedLeavesTheScreenSayingSo) {
    Load(LoadingScene("Missing"), "Loading");
    Frame(4);
    EXPECT_EQ(engine->ActiveScene().name(), "Loading");
    EXPECT_EQ(TextOf("UI/Percent"), "Could not load the game");
    EXPECT_EQ(log.Count(platform::LogLevel::Error, "Missing"), 1);
}

}  // namespace
}  // namespace uitest
