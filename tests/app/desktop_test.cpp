// Playing in a window, on SDL's dummy video driver (no display, no GL): SDL events pushed before a frame
// reach the game as a player's would. A click starts the level, the arrow keys and a mouse drag are
// swipes, and Escape is the back action: the game's own when it installed one, otherwise a pause that a
// click ends; Escape with nothing to step back from, or the window's close button, ends the run cleanly.
#include "app/desktop.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/runtime/time.h"
#include "platform/services/app.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;

SDL_Event MouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseDrag(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
    return e;
}

SDL_Event KeyPress(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Level 2 with the tutorial done: nothing stops game time but the pause under test.
        run.WriteSettings({{"Level", 2}, {"Tutorial", 1}});
        // Straight to the game: behind the loading screen it arrives when the real clock says, which
        // would move every scheduled event of these runs.
        options.scene = "Game";
        options.dataDir = (dir / "data").string();
        options.tracePath = (dir / "trace.jsonl").string();
    }
    void TearDown() override { platform::Application::SetBackHandler(nullptr); }

    // Runs the window with these SDL events pushed before the numbered frames; records each frame's
    // time scale. Fails the test if the run goes past `limit` frames.
    std::optional<int> Run(std::map<long, std::vector<SDL_Event>> events, long limit = 600) {
        lastFrame = -1;
        timeScale.clear();
        app::DesktopHooks hooks;
        hooks.maxFps = maxFps;
        hooks.beforeFrame = [&](long frame) {
            if (frame == 0 && clearBackHandler) platform::Application::SetBackHandler(nullptr);
            if (frame == 0 && backHandler) platform::Application::SetBackHandler(backHandler);
            for (SDL_Event& e : events[frame]) SDL_PushEvent(&e);
            if (frame >= limit) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
                ADD_FAILURE() << "still running after " << limit << " frames";
            }
        };
        hooks.afterFrame = [&](long frame) {
            lastFrame = frame;
            timeScale.push_back(platform::Time::timeScale());
        };
        return app::RunDesktop(options, hooks);
    }
    // The trace's events of one kind, in order.
    std::vector<nlohmann::json> Trace(const std::string& ev) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / "trace.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("ev", "") == ev) out.push_back(j);
        }
        return out;
    }

    testsupport::RunFolder run{"desktop"};
    const fs::path& dir = run.Path();
    app::Options options;
    bool clearBackHandler = true;  // so the app's own back action is what runs
    platform::Application::BackHandler backHandler;
    long lastFrame = -1;
    std::vector<float> timeScale;
    double maxFps = 0.0;  // unpaced, so the runs take no longer than their work
};

// The shipped pace: a display that does not wait (the dummy driver's) still gets no more than 60 frames
// a second, and F3 (the readout's switch, twice here) changes nothing of the game.
TEST_F(DesktopTest, TheLoopKeepsToSixtyFramesASecondAndF3TogglesTheReadout) {
    maxFps = 60.0;
    const auto start = std::chrono::steady_clock::now();
    std::optional<int> status = Run({{5, {KeyPress(SDL_KEYDOWN, SDLK_F3)}},
                                     {6, {KeyPress(SDL_KEYUP, SDLK_F3)}},
                                     {20, {KeyPress(SDL_KEYDOWN, SDLK_F3)}},
                                     {30, {KeyPress(SDL_KEYDOWN, SDLK_ESCAPE)}}});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(status.has_value()) << "no window on the dummy driver";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(lastFrame, 30);
    EXPECT_GE(took, 29.0 / 60.0) << "30 frames at most 60 a second";
}

TEST_F(DesktopTest, EscapeOnTheStartScreenQuitsCleanly) {
    std::optional<int> status = Run({{3, {KeyPress(SDL_KEYDOWN, SDLK_ESCAPE)}}});
    ASSERT_TRUE(status.has_value()) << "no window on the dummy driver";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(lastFrame, 3) << "the frame under way is finished, then the run ends";
    EXPECT_EQ(Trace("scene").size(), 1u) << "the trace was written and closed";
    EXPECT_TRUE(Trace("state").empty()) << "the level never started";
}

TEST_F(DesktopTest, AClickStartsArrowsAndADragSwipeEscapePausesAClickGoesOnEscapeTwiceQuits) {
    using E = std::vector<SDL_Event>;
    std::optional<int> status = Run({
        {8, E{MouseButton(SDL_MOUSEBUTTONDOWN, 270, 480)}},
        {9, E{MouseButton(SDL_MOUSEBUTTONUP, 270, 480)}},
        {24, E{KeyPress(SDL_KEYDOWN, SDLK_LEFT)}},
        {25, E{KeyPress(SDL_KEYUP, SDLK_LEFT)}},
        {30, E{MouseButton(SDL_MOUSEBUTTONDOWN, 270, 800)}},
        {31, E{MouseDrag(270, 600)}},
        {32, E{MouseButton(SDL_MOUSEBUTTONUP, 270, 600)}},
        {40, E{KeyPress(SDL_KEYDOWN, SDLK_ESCAPE)}},
        {41, E{KeyPress(SDL_KEYUP, SDLK_ESCAPE)}},
        {46, E{MouseButton(SDL_MOUSEBUTTONDOWN, 270, 600)}},
        {47, E{MouseButton(SDL_MOUSEBUTTONUP, 270, 600)}},
        {52, E{KeyPress(SDL_KEYDOWN, SDLK_ESCAPE)}},
        {56, E{KeyPress(SDL_KEYDOWN, SDLK_ESCAPE)}},
    });
    ASSERT_TRUE(status.has_value()) << "no window on the dummy driver";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(lastFrame, 56);
    ASSERT_FALSE(Trace("button").empty()) << "the click pressed the start screen";
    ASSERT_FALSE(Trace("state").empty());
    EXPECT_EQ(Trace("state")[0]["state"], "Gameplay");
    std::vector<std::string> swipes;
    for (const auto& s : Trace("swipe")) swipes.push_back(s["dir"]);
    EXPECT_EQ(swipes, (std::vector<std::string>{"left", "up"})) << "the arrow key, then the drag upward";
    ASSERT_EQ(timeScale.size(), 57u);
    EXPECT_EQ(timeScale[39], 1.0f);
    EXPECT_EQ(timeScale[40], 0.0f) << "Escape during the run stops game time";
    EXPECT_EQ(timeScale[45], 0.0f);
    EXPECT_EQ(timeScale[46], 1.0f) << "a click goes on";
    EXPECT_EQ(timeScale[52], 0.0f) << "paused again; the next Escape quits";
}

TEST_F(DesktopTest, TheGamesOwnBackActionDecidesAndTheCloseButtonEndsTheRun) {
    int presses = 0;
    clearBackHandler = false;
    // The game takes the first press (its pause menu, say) and lets the second one quit.
    backHandler = [&] { return ++presses == 1; };
    std::optional<int> status =
        Run({{3, {KeyPress(SDL_KEYDOWN, SDLK_ESCAPE)}}, {6, {KeyPress(SDL_KEYDOWN, SDLK_ESCAPE)}}});
    ASSERT_TRUE(status.has_value()) << "no window on the dummy driver";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(lastFrame, 6);
    EXPECT_EQ(timeScale[3], 1.0f) << "the app leaves pausing to the game's action";

    backHandler = nullptr;
    clearBackHandler = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    status = Run({{4, {quit}}});
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(lastFrame, 4);
}

}  // namespace
