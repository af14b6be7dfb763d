// Boulders: waiting until the runner is near, rolling every frame whatever the session does, and the
// count-down they share with walls, with its ten hit sounds and its evenly spaced drops.
#include <gtest/gtest.h>

#include "tests/game/obstacles/obstacles_fixture.h"

namespace {

using obstaclestest::ObstacleTest;

class BoulderTest : public ObstacleTest {
protected:
    // The boulder's own hit sounds (the members it costs have a sound of their own).
    std::vector<double> SoundTimes() const {
        std::vector<double> out;
        const std::string clip = game::SoundManager::Instance->wallHitSound.path();
        for (auto& line : Events("sound"))
            if (line.value("clip", "") == clip) out.push_back(line.value("t", 0.0));
        return out;
    }
};

TEST_F(BoulderTest, ItRollsFromTheFirstFrameTheRunnerIsWithinItsDistance) {
    LoadLevel(3);
    game::Boulder& rock = Rock(25.0f, 2, {0.0f, 0.0f, -1.0f});
    rock.speed = 2.0f;
    game::Boulder& still = Rock(40.0f, 2, glm::vec3(0.0f), "Still");
    player().motion().move = true;
    float lastGap = 25.0f - RunnerZ();
    while (!rock.activated) {
        ASSERT_GT(lastGap, 20.0f);
        EXPECT_EQ(rock.transform()->position().z, 25.0f);
        Frame();
        lastGap = 25.0f - RunnerZ();
    }
    // The frame that saw the runner within 20 units also rolled it by one frame's worth.
    EXPECT_LE(lastGap, 20.0f);
    EXPECT_NEAR(rock.transform()->position().z, 25.0f - 2.0f / 60.0f, 1e-4);
    EXPECT_TRUE(rock.move);
    const glm::quat turned = rock.mesh->transform()->rotation();
    Frame(30);
    EXPECT_NEAR(rock.transform()->position().z, 25.0f - 31 * 2.0f / 60.0f, 1e-3);
    EXPECT_NE(rock.mesh->transform()->rotation(), turned);  // the ball turns as it rolls
    // With no direction it wakes but stays put, and still holds the runner when reached.
    ASSERT_TRUE(RunUntil([&] { return still.activated; }));
    EXPECT_EQ(still.transform()->position().z, 40.0f);
    ASSERT_TRUE(RunUntil([&] { return Phase("boulder", "start").size() == 2; }));
    EXPECT_EQ(Phase("boulder", "start")[1]["object"], "Still");
    EXPECT_TRUE(player().motion().obstacleWallHit);
}

TEST_F(BoulderTest, ItKeepsRollingWhileTheRunnerIsHeldAndAfterTheLevelFails) {
    LoadLevel(3);
    Wall(5.0f, 10);
    game::Boulder& rock = Rock(60.0f, 1, {0.0f, 0.0f, -1.0f});
    rock.activateDistance = 100.0f;
    player().motion().move = true;
    ASSERT_TRUE(RunUntil([&] { return player().motion().obstacleWallHit; }));
    const float z = rock.transform()->position().z;
    RunSeconds(0.5);  // held at the wall, then the crowd is gone
    EXPECT_NEAR(rock.transform()->position().z, z - 5.0f, 0.1f);
    RunSeconds(1.0);
    ASSERT_TRUE(Failed());
    EXPECT_NEAR(rock.transform()->position().z, z - 15.0f, 0.1f);
}

TEST_F(BoulderTest, ItStopsAndCountsDownWithTenHitsAndOneDropPerEvenWait) {
    struct Case {
        int count;
        int crowd;
        int low, high;  // members dropped before it breaks
        int left;
    };
    for (Case c : {Case{4, 15, 4, 4, 11}, Case{100, 150, 58, 62, -1}, Case{0, 4, 0, 0, 4}}) {
        SCOPED_TRACE(testing::Message() << "boulder " << c.count << " against " << c.crowd);
        LoadLevel(c.crowd);
        game::Boulder& rock = Rock(12.0f, c.count, {0.0f, 0.0f, -1.0f});
        rock.speed = 1.0f;
        platform::Ref<platform::GameObject> rockObject = rock.gameObject();
        player().motion().move = true;
        ASSERT_TRUE(RunUntil([&] { return !Phase("boulder", "start").empty(); }));
        const double t0 = Phase("boulder", "start")[0].value("t", 0.0);
        EXPECT_FALSE(rock.move);
        EXPECT_TRUE(rock.activated);
        const float stoppedAt = rock.transform()->position().z;
        RunSeconds(0.9);
        EXPECT_TRUE(player().motion().obstacleWallHit);
        EXPECT_EQ(rock.transform()->position().z, stoppedAt);  // stopped for good
        RunSeconds(0.2);
        EXPECT_FALSE(player().motion().obstacleWallHit);
        EXPECT_FALSE(rockObject);  // the crowd was the larger: it broke

        const std::vector<double> sounds = SoundTimes();
        ASSERT_EQ(sounds.size(), 10u);
        EXPECT_EQ(sounds[0], t0);
        for (size_t i = 1; i < sounds.size(); ++i) {
            EXPECT_GE(sounds[i] - sounds[i - 1], 0.05 - 1e-6);
            EXPECT_LE(sounds[i] - sounds[i - 1], 0.05 + 1.0 / 60 + 1e-6);
        }
        EXPECT_GE(Drops(), c.low);
        EXPECT_LE(Drops(), c.high);
        if (c.left >= 0) {
            EXPECT_EQ(player().GetAllyCount(), c.left);
        }
        // One drop a frame at most, spaced time / number apart.
        const std::vector<double> drops = TimesOf("crowd");
        for (size_t i = 1; i < drops.size(); ++i) {
            EXPECT_GE(drops[i] - drops[i - 1], 1.0 / c.count - 1e-6);
            EXPECT_GT(drops[i] - drops[i - 1], 0.0);
        }
        if (c.count == 4) {
            EXPECT_NEAR(drops.back() - drops.front(), 0.75, 1.0 / 60 + 1e-6);
        }
    }
}

TEST_F(BoulderTest, ABoulderHalfAUnitBeyondAWallIsPassedWithoutACountDown) {
    LoadLevel(10);
    Wall(50.0f, 2);
    game::Boulder& rock = Rock(50.5f, 3);
    platform::Ref<platform::GameObject> rockObject = rock.gameObject();
    player().transform()->SetPosition({0.0f, 0.0f, 45.0f});
    player().motion().move = true;
    RunSeconds(3.0);
    EXPECT_GT(RunnerZ(), 52.0f);  // through both
    EXPECT_EQ(Phase("wall", "start").size(), 1u);
    EXPECT_TRUE(Events("boulder").empty());
    EXPECT_EQ(player().GetAllyCount(), 8);
    EXPECT_TRUE(rockObject);
    EXPECT_EQ(rock.count, 3);
}

}  // namespace
