// Number walls met on the track: the runner held for the count-down, the number counting down to what
// the crowd leaves of it, members dropping once a physics step, the fade of the wall's own material,
// breaking at 0, and the removals a wall's break cuts short.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>

#include "tests/game/obstacles/obstacles_fixture.h"

namespace {

using obstaclestest::json;
using obstaclestest::kFade;
using obstaclestest::ObstacleTest;

class NumberWallTest : public ObstacleTest {
protected:
    static int Number(const std::string& text) {
        int v = -1;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
};

TEST_F(NumberWallTest, TheCrowdPaysTheNumberWhileTheRunnerIsHeldForTheCountDown) {
    struct Case {
        int count;
        int crowd;
        int left;   // crowd after the count-down
        int shown;  // the number the label ends on
        bool fails;
        bool breaks;
    };
    for (Case c : {Case{4, 10, 6, 0, false, true}, Case{5, 5, 0, 0, true, true}, Case{10, 3, 0, 7, true, false},
                   Case{0, 4, 4, 0, false, true}}) {
        SCOPED_TRACE(testing::Message() << "wall " << c.count << " against " << c.crowd);
        LoadLevel(c.crowd);
        game::NumberWall& wall = Wall(10.0f, c.count);
        platform::Ref<platform::GameObject> wallObject = wall.gameObject();
        platform::MeshRenderer* mesh =
            wallObject->transform()->Find("Mesh")->gameObject()->GetComponent<platform::MeshRenderer>();
        Frame();
        EXPECT_EQ(wall.text->text, std::to_string(c.count));  // shown before the first frame
        player().motion().move = true;
        ASSERT_TRUE(RunUntil([&] { return !Phase("wall", "start").empty(); }));
        const double t0 = Phase("wall", "start")[0].value("t", 0.0);
        const float heldAt = RunnerZ();
        EXPECT_TRUE(player().motion().obstacleWallHit);
        // The first member goes in the frame of the contact.
        if (c.count > 0) {
            EXPECT_EQ(TimesOf("crowd").front(), t0);
        }

        std::vector<int> shown;
        while (Now() < t0 + 0.95) {
            Frame();
            shown.push_back(Number(wall.text->text));
            EXPECT_FLOAT_EQ(RunnerZ(), heldAt);
            if (!c.fails) {
                EXPECT_TRUE(player().motion().obstacleWallHit);
            }
        }
        EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << "the number only counts down";
        EXPECT_LE(shown.front(), c.count);
        EXPECT_TRUE(ui().effectActive);  // the red flash stays on through the count

        RunSeconds(0.1);
        EXPECT_FALSE(player().motion().obstacleWallHit);  // released after 1 s, broken or not
        EXPECT_EQ(player().GetAllyCount(), c.left);
        EXPECT_EQ(Failed(), c.fails);
        EXPECT_EQ(Drops(), std::min(c.count, c.crowd));
        EXPECT_EQ(bool(wallObject), !c.breaks);
        ASSERT_EQ(Phase("wall", "end").size(), 1u);
        EXPECT_EQ(Phase("wall", "end")[0]["broke"], c.breaks);
        EXPECT_EQ(Phase("wall", "start")[0]["final"], c.shown);
        if (!c.breaks) {
            EXPECT_EQ(wall.text->text, std::to_string(c.shown));
            EXPECT_EQ(wall.count, c.shown);
            EXPECT_EQ(mesh->sharedMaterial()->mainColor, kFade);
        }
        if (!c.fails) {
            RunSeconds(0.5);
            EXPECT_GT(RunnerZ(), heldAt + 1.0f);  // on its way again
        }
    }
}

TEST_F(NumberWallTest, TheFadeTakesTheWallsOwnMaterialAndThePulseStopsWhereItIs) {
    LoadLevel(3);
    game::NumberWall& hit = Wall(10.0f, 10, "Hit");
    game::NumberWall& other = Wall(30.0f, 10, "Other");
    platform::Transform* mesh = hit.transform()->Find("Mesh");
    const glm::vec3 scale = mesh->localScale();
    const platform::Color start = shared()->mainColor;
    Frame();
    player().motion().move = true;
    ASSERT_TRUE(RunUntil([&] { return !Phase("wall", "start").empty(); }));
    float smallest = scale.y;
    for (int i = 0; i < 30; ++i) {
        Frame();
        smallest = std::min(smallest, mesh->localScale().y);
        EXPECT_GE(mesh->localScale().y, 0.95f * scale.y - 1e-4f);
        EXPECT_LE(mesh->localScale().y, scale.y + 1e-4f);
    }
    EXPECT_LT(smallest, 0.96f * scale.y);  // it pulses
    const platform::Color halfway = hit.mesh->sharedMaterial()->mainColor;
    EXPECT_NE(halfway, start);
    EXPECT_NE(halfway, kFade);
    RunSeconds(1.0);
    const glm::vec3 kept = mesh->localScale();
    RunSeconds(0.5);
    EXPECT_EQ(mesh->localScale(), kept);  // the pulse was killed, not completed
    EXPECT_TRUE(hit.mesh->hasOwnMaterial());
    EXPECT_EQ(hit.mesh->sharedMaterial()->mainColor, kFade);
    EXPECT_EQ(other.mesh->sharedMaterial()->mainColor, start);  // the other wall keeps its colour
    EXPECT_EQ(shared()->mainColor, start);
}

TEST_F(NumberWallTest, ABreakCutsTheRemovalsShortOneBatchAPhysicsStep) {
    // Batches of ceil(number / 50) each step-long wait; a wait resumes at the first frame at or after
    // its end, so at 60 frames a second a batch takes two frames and at 50 one.
    struct Case {
        int count;
        int crowd;
        int fps;
        int low, high;  // members removed before the break
    };
    for (Case c : {Case{40, 100, 60, 29, 31}, Case{40, 100, 50, 40, 40}, Case{120, 200, 60, 87, 93},
                   Case{121, 200, 50, 121, 121}}) {
        SCOPED_TRACE(testing::Message() << "wall " << c.count << " against " << c.crowd << " at " << c.fps);
        LoadLevel(c.crowd);
        game::NumberWall& wall = Wall(10.0f, c.count);
        platform::Ref<platform::GameObject> wallObject = wall.gameObject();
        player().motion().move = true;
        const double frame = 1.0 / c.fps;
        while (Phase("wall", "start").empty() && Now() < 10.0) engine->Frame(frame);
        const int before = c.crowd;
        while (wallObject && Now() < 20.0) engine->Frame(frame);
        ASSERT_FALSE(wallObject);
        const int removed = before - player().GetAllyCount();
        EXPECT_GE(removed, c.low);
        EXPECT_LE(removed, c.high);
        const int perBatch = (c.count + 49) / 50;
        std::vector<double> times = TimesOf("crowd");
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        EXPECT_LE(static_cast<int>(times.size()), 50) << "one batch a step at most";
        EXPECT_EQ(removed, std::min(c.count, static_cast<int>(times.size()) * perBatch));
        EXPECT_FALSE(Failed());
    }
}

// A number far beyond the crowd costs what the crowd had: once the roster is empty and the level has
// failed there is nothing left to take, so the removals stop there (one "-1" a member, one failure), and
// the largest number a file can hold plays like any other.
TEST_F(NumberWallTest, ACountDownPastTheEndOfTheRosterStopsWithTheLastMember) {
    struct Case {
        bool boulder;
        int count;
    };
    for (Case c : {Case{false, 1000}, Case{false, 2147483647}, Case{true, 1000}, Case{true, 2147483647}}) {
        SCOPED_TRACE(testing::Message() << (c.boulder ? "boulder " : "wall ") << c.count << " against 3");
        LoadLevel(3);
        const int score = player().crowd().score;
        platform::TextMesh* label = c.boulder ? Rock(10.0f, c.count).text.Get() : Wall(10.0f, c.count).text.Get();
        player().motion().move = true;
        const char* ev = c.boulder ? "boulder" : "wall";
        ASSERT_TRUE(RunUntil([&] { return !Phase(ev, "start").empty(); }));
        RunSeconds(3.0);
        EXPECT_TRUE(Failed());
        EXPECT_EQ(Drops(), 3);
        EXPECT_EQ(Events("float").size(), 3u) << "a \"-1\" for each member, none after the last";
        const auto states = Events("state");
        EXPECT_EQ(std::count_if(states.begin(), states.end(),
                                [](const auto& l) { return l.value("state", "") == "Failed"; }),
                  1);
        EXPECT_EQ(player().crowd().score, score - 3);
        ASSERT_EQ(Phase(ev, "end").size(), 1u) << "the count-down still ends on time";
        EXPECT_EQ(label->text, std::to_string(c.count - 3));
    }
}

TEST_F(NumberWallTest, TheTraceTellsTheStartAndTheEnd) {
    LoadLevel(6);
    Wall(10.0f, 4);
    player().motion().move = true;
    RunSeconds(4.0);
    auto start = Phase("wall", "start");
    auto end = Phase("wall", "end");
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(start[0]["object"], "Wall");
    EXPECT_EQ(start[0]["count"], 4);
    EXPECT_EQ(start[0]["crowd"], 6);
    EXPECT_EQ(start[0]["final"], 0);
    EXPECT_EQ(end[0]["count"], 0);
    EXPECT_EQ(end[0]["crowd"], 2);
    EXPECT_EQ(end[0]["broke"], true);
    EXPECT_NEAR(end[0].value("t", 0.0) - start[0].value("t", 0.0), 1.0, 1.0 / 60 + 1e-6);
}

TEST_F(NumberWallTest, AWallOrBoulderWithoutAMeshIsReportedWhenTheFileLoads) {
    json wall = crowdtest::Volume("Bare", "NumberWall", 30, json::array({{{"type", "NumberWall"}, {"_Count", 3}}}));
    json rock = crowdtest::Volume("BareRock", "Boulder", 40, json::array({{{"type", "Boulder"}, {"_Count", 3}}}));
    LoadCrowd(Level(json::array({wall, rock})));
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 2);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "no MeshRenderer"), 2);
}

}  // namespace
