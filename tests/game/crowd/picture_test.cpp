// Pictures of the crowd from the shipped game scene: a crowd of 25 in single file on a platform's
// underside, and a little person of each crowd colour side by side. Written to pictures/ in the build
// folder for looking at; the checks only make sure each shows what it should.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/crowd/ally_char_controller.h"
#include "game/input/swipe_input.h"
#include "platform/backend/headless/egl_context.h"
#include "platform/reflect/instantiate.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"
#include "platform/tween/tween.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace {

namespace fs = std::filesystem;

platform::HeadlessGlContext* Context(std::string& why) {
    static std::string error;
    static platform::HeadlessGlContext* context = platform::HeadlessGlContext::Create(error).release();
    why = error;
    return context;
}

class PictureTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        std::string why;
        if (!Context(why)) GTEST_SKIP() << "no GL: " << why;
        Context(why)->MakeCurrent();
        flowtest::FlowTest::SetUp();
        engine->SetSceneSource(std::make_shared<platform::FileSceneSource>());
        engine->AddSystem(std::make_unique<platform::RenderSystem>(), platform::SystemOrder::Drawing);
        fs::create_directories("pictures");
    }
    void LoadGame(int level) {
        settings.SetInt(game::DataStrings::level, level);
        settings.SetInt(game::DataStrings::tutorial, 1);
        std::string error;
        ASSERT_TRUE(engine->LoadSceneNow("Game", &error)) << error;
        Frame();
    }
    platform::Image Shoot(const std::string& name) {
        std::string error;
        auto* render = engine->System<platform::RenderSystem>();
        EXPECT_TRUE(render->TakeScreenshot("pictures/" + name, {540, 960}, error)) << error;
        platform::Image image;
        EXPECT_TRUE(render->RenderImage({540, 960}, 1.0f, image, error)) << error;
        return image;
    }
    // Pixels within `tolerance` of the colour (0..255 per channel) in rows [top, bottom).
    static int Count(const platform::Image& image, glm::ivec3 rgb, int tolerance, int top = 0, int bottom = -1) {
        if (bottom < 0) bottom = image.height;
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.At(x, y);
                n += std::abs(p[0] - rgb.r) <= tolerance && std::abs(p[1] - rgb.g) <= tolerance &&
                     std::abs(p[2] - rgb.b) <= tolerance;
            }
        return n;
    }
};

TEST_F(PictureTest, ACrowdOfTwentyFiveFollowsInSingleFileOnAPlatformsUnderside) {
    LoadGame(1);
    session().StartGame();
    player().AddAlly(24);
    RunSeconds(6.6);  // z about 33: under the upper platform (30 to 110)
    game::SwipeInput::OnSwipeUp.Raise();
    RunSeconds(3.0);
    ASSERT_FALSE(player().motion().isAbovePlatform);
    ASSERT_GE(player().GetAllyCount(), 20);
    // Every member that the trail has placed hangs from the underside, one behind the other.
    int under = 0;
    for (auto& m : player().crowd().allyChars) under += m && m->transform()->position().y > 2.0f;
    EXPECT_GE(under, 20);
    // Seen from beside the file rather than from straight behind it, so each member shows.
    platform::Transform* rig = Find("Player/CamRig")->transform();
    platform::Tweens::Kill(rig);
    rig->SetLocalPosition({4.5f, 1.4f, -15.0f});
    rig->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});  // the underside's pose turns the rig; the camera aims here
    rig->Find("Camera")->SetLocalEulerAngles({2.0f, -20.0f, 0.0f});
    Frame();
    const platform::Image image = Shoot("crowd_underside.png");
    // The crowd's blue in the upper part of the picture, where the underside is.
    EXPECT_GT(Count(image, {61, 123, 255}, 70, 0, image.height / 2), 300);
}

TEST_F(PictureTest, ALittlePersonOfEachCrowdColourStandsApart) {
    LoadGame(1);
    platform::GameObject* templ =
        activeLevel()->transform()->Find("Allies")->gameObject()->GetComponentInChildren<game::AllyCharController>(true)->gameObject();
    const char* names[] = {"Blue", "Red", "Yellow", "Green", "Purple"};
    for (int i = 0; i < 5; ++i) {
        platform::GameObject* person = platform::Instantiate(*templ, activeLevel()->transform(), false);
        person->transform()->SetPosition({-1.6f + 0.8f * static_cast<float>(i), 0.0f, 4.0f});
        person->transform()->SetEulerAngles({0.0f, 180.0f, 0.0f});
        person->GetComponent<game::AllyCharController>()->SetColor(names[i]);
    }
    RunSeconds(0.5);
    const platform::Image image = Shoot("crowd_colours.png");
    const glm::ivec3 colours[] = {{61, 123, 255}, {255, 74, 74}, {255, 210, 63}, {61, 220, 132}, {162, 92, 255}};
    for (int i = 0; i < 5; ++i) EXPECT_GT(Count(image, colours[i], 60), 200) << names[i];
}

}  // namespace
