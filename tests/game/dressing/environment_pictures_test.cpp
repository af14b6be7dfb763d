// The game scene's environment groups as the player sees them: levels 1, 4 and 7 fall in three
// different groups, and their pictures must tell them apart at a glance (ground, scenery, sky and fog).
// The pictures are kept in the temporary folder (flipcrowd-environments/) for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "game/register_components.h"
#include "platform/render/light.h"
#include "platform/render/render_support.h"
#include "platform/render/render_system.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"
#include "platform/services/settings.h"

namespace game {
namespace {

struct Look {
    double r = 0, g = 0, b = 0;
};

Look MeanColour(const platform::Image& image) {
    Look m;
    const size_t n = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < n; ++i) {
        m.r += image.rgba[i * 4];
        m.g += image.rgba[i * 4 + 1];
        m.b += image.rgba[i * 4 + 2];
    }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

double Distance(const Look& a, const Look& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// Share of the pixels beside the track (the outer quarters, where the scenery stands; the track
// itself is the level's) that differ by more than `tolerance` in some channel.
double SceneryDifference(const platform::Image& a, const platform::Image& b, int tolerance) {
    size_t differing = 0, counted = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (x >= a.width / 4 && x < a.width * 3 / 4) continue;
            ++counted;
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(q[c])) > tolerance) {
                    ++differing;
                    break;
                }
        }
    return double(differing) / double(counted);
}

platform::Image Picture(int level, const std::filesystem::path& folder) {
    platform::SettingsStore settings;
    platform::Settings::Install(&settings);
    settings.SetInt("Level", level);
    platform::Image image;
    {
        platform::Engine engine;
        engine.SetSceneSource(std::make_shared<platform::FileSceneSource>());
        std::string error;
        EXPECT_TRUE(engine.LoadSceneNow("Game", &error)) << error;
        auto& render = engine.AddSystem(std::make_unique<platform::RenderSystem>(), platform::SystemOrder::Drawing);
        // The runner's view from the start line.
        platform::render_test::SceneMaker make{engine.ActiveScene()};
        make.AddCamera({0, 7, -10}, {21, 0, 0});
        platform::GameObject* sun = engine.ActiveScene().CreateObject("Sun");
        sun->transform()->SetEulerAngles({55, 25, 0});
        sun->AddComponent<platform::Light>();
        for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60);
        std::string path = (folder / ("level_" + std::to_string(level) + ".png")).string();
        EXPECT_TRUE(render.TakeScreenshot(path, {270, 480}, error)) << error;
        EXPECT_TRUE(platform::ReadPng(path, image, error)) << error;
    }
    platform::Settings::Install(nullptr);
    return image;
}

TEST(EnvironmentPictures, LevelsOfThreeGroupsLookClearlyDifferent) {
    REQUIRE_GL_CONTEXT();
    RegisterComponents();
    platform::Application::SetPlaying(true);
    platform::Haptics::SetBackendEnabled(false);
    auto folder = std::filesystem::temp_directory_path() / "flipcrowd-environments";
    std::filesystem::create_directories(folder);
    platform::Image meadow = Picture(1, folder), desert = Picture(4, folder), glacier = Picture(7, folder);
    platform::Image meadowAgain = Picture(2, folder);
    ASSERT_EQ(meadow.width, 270);
    const Look m = MeanColour(meadow), d = MeanColour(desert), g = MeanColour(glacier);
    EXPECT_GT(Distance(m, d), 25.0);
    EXPECT_GT(Distance(m, g), 25.0);
    EXPECT_GT(Distance(d, g), 25.0);
    for (auto [a, b, what] :
         {std::tuple{&meadow, &desert, "1 and 4"}, {&meadow, &glacier, "1 and 7"}, {&desert, &glacier, "4 and 7"}})
        EXPECT_GT(SceneryDifference(*a, *b, 40), 0.5) << "levels " << what;
    EXPECT_LT(SceneryDifference(meadow, meadowAgain, 40), 0.05) << "levels 1 and 2 share their group";
}

}  // namespace
}  // namespace game
