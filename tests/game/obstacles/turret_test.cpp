// Turrets: when they start, how often they fire, the last shot and their end; bullets' flight and what a
// hit costs the crowd.
#include "game/obstacles/turret.h"

#include <gtest/gtest.h>

#include "game/obstacles/bullet.h"
#include "platform/core/log.h"
#include "tests/game/obstacles/obstacles_fixture.h"

namespace {

using obstaclestest::ObstacleTest;

// Drives turrets frame by frame in a loaded level and checks their shots, the bullets' flight and
// what they cost the crowd. MakeTurret builds a turret with its template as a child, and the tests
// then move the runner along z, since its distance to the turret decides when firing starts and
// ends. Bullets() finds what has been fired so far, so its size can be held against the turret's
// own shots() count. A test needs its level loaded before it makes a turret, because the turret
// goes into the active scene.
class TurretTest : public ObstacleTest {
protected:
    // A turret at depth z with its switched-off bullet template at height 0.9, turned a little; at x 0.5
    // its bullets pass beside the runner's volume.
    game::Turret& MakeTurret(float z, game::MinMaxFloat delay, bool withBullet = true, float x = 0.5f) {
        platform::Scene& scene = engine->ActiveScene();
        // Stays inactive until the template, its components and the turret's fields are all set,
        // so the turret cannot run with them half filled.
        platform::GameObject* o = scene.CreateInactiveObject("Turret");
        o->transform()->SetPosition({x, 0.0f, z});
        platform::GameObject* templ = scene.CreateObject("Bullet", o->transform());
        templ->SetActive(false);
        templ->tag = "Bullet";
        templ->transform()->SetLocalPosition({0.0f, 0.9f, 0.0f});
        templ->transform()->SetEulerAngles({0.0f, 0.0f, 30.0f});
        auto* box = templ->AddComponent<platform::BoxCollider>();
        box->SetTrigger(true);
        box->SetSize({0.3f, 0.3f, 0.3f});
        if (withBullet) templ->AddComponent<game::Bullet>();
        auto* turret = o->AddComponent<game::Turret>();
        turret->bullet = templ;
        turret->shotDelay = delay;
        o->SetActive(true);
        return *turret;
    }
    // Fired bullets sit at the scene root, while a template stays a child of its turret; the
    // parent check keeps templates out of the count.
    std::vector<game::Bullet*> Bullets() {
        std::vector<game::Bullet*> out;
        for (game::Bullet* b : engine->ActiveScene().FindObjectsOfType<game::Bullet>(false))
            if (b->transform()->parent() == nullptr) out.push_back(b);
        return out;
    }
};

TEST_F(TurretTest, ItStartsTheFrameTheRunnerIsWithinRangeAndFiresAtEachPause) {
    LoadLevel(1, /*start=*/false);  // firing does not wait for the session
    platform::Ref<platform::GameObject> far = MakeTurret(100.0f, {1.0f, 1.0f}).gameObject();
    game::Turret& turret = MakeTurret(25.0f, {1.0f, 1.0f});
    player().transform()->SetPosition({0.0f, 0.0f, 0.0f});
    std::vector<double> shotTimes;
    int shots = 0;
    // The runner gains 0.05 a frame, so it comes within 20 of the near turret at about z 5, some
    // 100 frames in. The remaining 140 or so frames last over 2 seconds, enough for several
    // one-second pauses. The far turret is still 88 away at the end.
    for (float z = 0.0f; z <= 12.0f; z += 0.05f) {
        player().transform()->SetPosition({0.0f, 0.0f, z});
        Frame();
        if (!turret.activated) {
            EXPECT_GT(25.0f - z, 20.0f);
            continue;
        }
        // With the check above this pins the start from both sides: a turret that starts early
        // fails here, one that starts late fails there.
        if (shotTimes.empty()) {
            EXPECT_LE(25.0f - z, 20.0f);
        }
        if (turret.shots() > shots) shotTimes.push_back(Now());
        shots = turret.shots();
    }
    ASSERT_GE(shotTimes.size(), 2u);
    for (size_t i = 1; i < shotTimes.size(); ++i) {
        EXPECT_GE(shotTimes[i] - shotTimes[i - 1], 1.0 - 1e-6);
        EXPECT_LE(shotTimes[i] - shotTimes[i - 1], 1.0 + 1.0 / 60 + 1e-6);  // to the next frame
    }
    EXPECT_FALSE(far->GetComponent<game::Turret>()->activated);
    EXPECT_EQ(far->GetComponent<game::Turret>()->shots(), 0);
}

TEST_F(TurretTest, BulletsLeaveFromTheTurretAtTheTemplatesHeightAndFlyDownTheTrack) {
    LoadLevel(1, false);
    // At 15 it is in range from the first frame, and the 5 second pause keeps a second shot out of
    // the 31 frames run here.
    game::Turret& turret = MakeTurret(15.0f, {5.0f, 5.0f});
    Frame();
    ASSERT_EQ(turret.shots(), 1);
    ASSERT_EQ(Bullets().size(), 1u);
    game::Bullet* b = Bullets()[0];
    EXPECT_TRUE(b->gameObject()->activeSelf());
    EXPECT_TRUE(b->move);
    EXPECT_EQ(b->dir, glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(b->gameObject()->tag, "Bullet");
    // The bullet's own z is the base for the flight check below: 30 frames at 10 units a second is
    // 5 units, wherever the first frame left it.
    const glm::vec3 at = b->transform()->position();
    EXPECT_NEAR(at.x, 0.5f, 1e-5);
    EXPECT_NEAR(at.y, 0.9f, 1e-5);
    EXPECT_NEAR(b->transform()->eulerAngles().z, 30.0f, 1e-3);
    Frame(30);
    EXPECT_NEAR(b->transform()->position().z, at.z - 30 * 10.0f / 60.0f, 1e-3);
    EXPECT_NEAR(b->transform()->position().y, 0.9f, 1e-5);
    EXPECT_FALSE(turret.bullet->activeSelf());  // the template stays off
}

TEST_F(TurretTest, TenUnitsPastItFiresOnceMoreAndGoesButItsBulletsFlyOn) {
    LoadLevel(1, false);
    game::Turret& turret = MakeTurret(20.0f, {0.2f, 0.2f});
    // The turret is destroyed during this test, so its end is watched through this handle; the
    // plain reference must not be used after that.
    platform::Ref<platform::GameObject> ref = turret.gameObject();
    player().transform()->SetPosition({0.0f, 0.0f, 15.0f});
    RunSeconds(0.5);
    // 9.9 past the turret, just short of the limit, so it must still be there after half a second.
    player().transform()->SetPosition({0.0f, 0.0f, 29.9f});
    RunSeconds(0.5);
    ASSERT_TRUE(ref);
    const size_t before = Bullets().size();
    EXPECT_EQ(static_cast<int>(before), turret.shots());
    player().transform()->SetPosition({0.0f, 0.0f, 30.0f});
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 1.0));
    EXPECT_EQ(Bullets().size(), before + 1);  // the pass that removed it still fired
    RunSeconds(1.0);
    EXPECT_EQ(Bullets().size(), before + 1);
    for (game::Bullet* b : Bullets()) EXPECT_LT(b->transform()->position().z, 20.0f);
}

TEST_F(TurretTest, EachBulletCostsOneMemberHoweverLongItTouchesTheCrowd) {
    LoadLevel(20);
    // Box and bullet depths add up to 2.3 units, so at the bullet's 10 units a second contact
    // could last about 14 frames, fewer as the runner moves towards it.
    Find("Player/Crowd/MainChar")->GetComponent<platform::BoxCollider>()->SetSize({0.6f, 1.8f, 2.0f});  // long contact
    game::Turret& turret = MakeTurret(30.0f, {1.0f, 1.0f}, true, 0.0f);
    player().motion().move = true;
    ASSERT_TRUE(RunUntil([&] { return turret.shots() >= 3; }));
    // The third bullet has only just left. It starts at most 20 units away, so it arrives within 2
    // seconds even if the runner stood still.
    RunSeconds(3.0);
    const int hits = static_cast<int>(Events("bullet").size());
    EXPECT_GE(hits, 3);
    EXPECT_EQ(player().GetAllyCount(), 20 - hits);
    for (auto& line : Events("bullet")) EXPECT_EQ(line["hit"], "Bullet(Clone)");
}

TEST_F(TurretTest, ATemplateWithoutABulletFiresNothingAndIsReportedOnLoad) {
    LoadLevel(1, false);
    // Drops what loading the level logged, so the count below covers the turret alone.
    log.Clear();
    game::Turret& turret = MakeTurret(10.0f, {0.2f, 0.2f}, /*withBullet=*/false);
    // One second at a 0.2 second pause gives several passes, enough to show a warning that
    // repeats.
    Frame(60);
    EXPECT_TRUE(turret.activated);
    EXPECT_EQ(turret.shots(), 0);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);  // once, not every pass
    std::vector<std::string> warnings;
    turret.Warnings(warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no Bullet"), std::string::npos);
}

}  // namespace
