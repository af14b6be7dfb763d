// Thrown balls and items: the ball's roll, turning solid at the runner's zone only while the level is
// played, the hoop sound once, the member it costs; the item's one camera shake.
#include <gtest/gtest.h>

#include "game/crowd/ally_char_controller.h"
#include "game/obstacles/throw_ball.h"
#include "game/obstacles/throw_item.h"
#include "game/runner/camera_shake.h"
#include "platform/audio/clip.h"
#include "tests/game/obstacles/obstacles_fixture.h"

namespace {

using obstaclestest::ObstacleTest;

class ThrowablesTest : public ObstacleTest {
protected:
    void TearDown() override {
        ObstacleTest::TearDown();
        platform::Clips::Clear();
    }
    // A rolling ball at depth z: a trigger sphere on a body that integrates, without gravity.
    game::ThrowBall& Ball(float z, float vel = 3.0f) {
        platform::GameObject* o = engine->ActiveScene().CreateInactiveObject("Ball");
        o->transform()->SetPosition({0.0f, 0.5f, z});
        auto* body = o->AddComponent<platform::Rigidbody>();
        body->useGravity = false;
        o->AddComponent<platform::NavMeshAgent>();
        auto* sphere = o->AddComponent<platform::SphereCollider>();
        sphere->SetTrigger(true);
        sphere->SetRadius(0.5f);
        auto* ball = o->AddComponent<game::ThrowBall>();
        ball->vel = vel;
        o->SetActive(true);
        return *ball;
    }
    // The runner's zone: a trigger tagged "Player" a little ahead of the main character, on a body of
    // its own so the runner's dispatch never sees its contacts.
    void Zone() {
        platform::GameObject* zone = engine->ActiveScene().CreateObject("Zone", Find("Player/Crowd")->transform());
        zone->tag = "Player";
        zone->transform()->SetLocalPosition({0.0f, 0.0f, 0.8f});
        auto* body = zone->AddComponent<platform::Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        auto* box = zone->AddComponent<platform::BoxCollider>();
        box->SetTrigger(true);
        box->SetCenter({0.0f, 0.9f, 0.0f});
        box->SetSize({2.0f, 1.8f, 1.0f});
    }
    // A solid box tagged `tag` at `at` (walls, a solid part of the runner).
    platform::GameObject* Solid(const std::string& name, const std::string& tag, glm::vec3 at,
                                glm::vec3 size = {4.0f, 2.0f, 0.4f}) {
        platform::GameObject* o = engine->ActiveScene().CreateObject(name);
        o->tag = tag;
        o->transform()->SetPosition(at);
        o->AddComponent<platform::BoxCollider>()->SetSize(size);
        return o;
    }
    int SoundsOf(const std::string& clip) const {
        int n = 0;
        for (auto& line : Events("sound")) n += line.value("clip", "") == clip;
        return n;
    }
    void Clips() {
        auto clip = std::make_shared<platform::AudioClip>();
        clip->sampleRate = 1000;
        clip->samples.assign(100, 0.25f);
        platform::Clips::Add("sounds/HoopHitEnemy.wav", clip);
        platform::Clips::Add("sounds/EnemyHit.wav", clip);
        game::SoundManager& sound = *game::SoundManager::Instance.Get();
        sound.hoopHitEnemy = platform::Asset<platform::AudioClip>("sounds/HoopHitEnemy.wav");
        sound.enemyHit = platform::Asset<platform::AudioClip>("sounds/EnemyHit.wav");
    }
};

TEST_F(ThrowablesTest, ABallRollsFromTheFirstFrameAndTurnsSolidAtTheRunnersZoneOnlyInPlay) {
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "in play" : "before the start");
        LoadLevel(4, playing);
        Zone();
        game::ThrowBall& ball = Ball(10.0f, 3.0f);
        platform::Collider* col = ball.col.Get();
        Frame();
        EXPECT_TRUE(ball.moveWithRb);
        EXPECT_EQ(ball.rb->velocity, glm::vec3(0.0f, 0.0f, -3.0f));
        const float z = ball.transform()->position().z;
        RunSeconds(1.0);
        EXPECT_NEAR(ball.transform()->position().z, z - 3.0f, 0.07f);
        ASSERT_TRUE(RunUntil([&] { return ball.transform()->position().z < 1.0f; }, 4.0));
        if (playing) {
            EXPECT_EQ(Events("ball").at(0)["phase"], "solid");
            EXPECT_FALSE(col->isTrigger());
            EXPECT_FALSE(ball.rb->isKinematic);
            EXPECT_TRUE(ball.rb->useGravity);
            EXPECT_FALSE(ball.agent->enabled());
        } else {
            EXPECT_TRUE(Events("ball").empty());
            EXPECT_TRUE(col->isTrigger());  // still a rolling trigger
            EXPECT_TRUE(ball.agent->enabled());
            EXPECT_EQ(player().GetAllyCount(), 4);
        }
    }
}

TEST_F(ThrowablesTest, ABallCostsTheCrowdTheMemberItMeetsOnceAndGoes) {
    LoadLevel(5);
    Clips();
    // A member with a volume of its own, standing apart from the others.
    game::AllyCharController* member = Member(2);
    auto* volume = member->GetComponent<platform::BoxCollider>();
    if (!volume) volume = member->gameObject()->AddComponent<platform::BoxCollider>();
    volume->SetEnabled(true);
    volume->SetTrigger(true);
    volume->SetSize({0.6f, 1.8f, 0.6f});
    member->transform()->SetParent(nullptr, true);
    member->transform()->SetPosition({10.0f, 0.0f, 20.0f});
    game::ThrowBall& ball = Ball(22.0f, 0.0f);
    ball.transform()->SetPosition({10.0f, 0.5f, 20.0f});
    platform::Ref<platform::GameObject> ref = ball.gameObject();
    Frame(2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(player().GetAllyCount(), 3);  // that member out of the roster, the last one destroyed
    EXPECT_FALSE(player().InRoster(member));
    EXPECT_EQ(SoundsOf("sounds/EnemyHit.wav"), 1);
    EXPECT_EQ(Floats(), std::vector<std::string>{"-1"});
}

// Three members standing in the ball's way at once: each pays in that step, each once, and the ball
// takes nobody after it.
TEST_F(ThrowablesTest, ABallCostsEveryMemberItTouchesInItsStep) {
    LoadLevel(8);
    Clips();
    std::vector<platform::Ref<game::AllyCharController>> hit;
    for (int i = 2; i <= 4; ++i) {
        game::AllyCharController* member = Member(i);
        auto* volume = member->GetComponent<platform::BoxCollider>();
        if (!volume) volume = member->gameObject()->AddComponent<platform::BoxCollider>();
        volume->SetEnabled(true);
        volume->SetTrigger(true);
        volume->SetSize({0.6f, 1.8f, 0.6f});
        hit.emplace_back(member);
    }
    for (size_t n = 0; n < hit.size(); ++n) {
        hit[n]->transform()->SetParent(nullptr, true);
        hit[n]->transform()->SetPosition({9.7f + 0.3f * static_cast<float>(n), 0.0f, 20.0f});
    }
    game::ThrowBall& ball = Ball(22.0f, 0.0f);
    ball.transform()->SetPosition({10.0f, 0.5f, 20.0f});
    platform::Ref<platform::GameObject> ref = ball.gameObject();
    Frame(2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Events("ball").size(), 3u);
    EXPECT_EQ(SoundsOf("sounds/EnemyHit.wav"), 3);
    for (auto& member : hit) EXPECT_FALSE(member && player().InRoster(member.Get()));
    EXPECT_EQ(player().GetAllyCount(), 2) << "each of the three out, with the last member for each";
    EXPECT_EQ(Floats(), (std::vector<std::string>{"-1", "-1", "-1"}));
}

TEST_F(ThrowablesTest, ABallMeetingTheRunnersOwnCharacterTakesTheLastMemberAndTheCrowdFollowsOn) {
    LoadLevel(4);
    Zone();
    game::AllyCharController* main = Member(0);
    game::AllyCharController* last = Member(3);
    platform::Ref<game::AllyCharController> lastRef = last;
    Ball(8.0f, 2.0f);
    player().motion().move = true;
    RunSeconds(3.0);
    ASSERT_EQ(Events("ball").size(), 2u);
    EXPECT_EQ(Events("ball")[1]["phase"], "hit");
    EXPECT_EQ(player().GetAllyCount(), 3);
    EXPECT_EQ(Member(0), main);  // the runner's character still leads
    EXPECT_FALSE(lastRef);
    // The followers still take their places behind the leader as it runs on.
    const float zBefore = Member(1)->transform()->position().z;
    RunSeconds(1.0);
    EXPECT_GT(Member(1)->transform()->position().z, zBefore + 4.0f);
    EXPECT_LT(Member(1)->transform()->position().z, main->transform()->position().z);
}

TEST_F(ThrowablesTest, TheHoopSoundPlaysOnceForSolidPlayerCollidersAndASolidBallHitsAlliesAfterTheEnd) {
    LoadLevel(3);
    Clips();
    game::ThrowBall& ball = Ball(6.0f, 1.0f);
    ball.transform()->SetPosition({10.0f, 0.5f, 6.0f});
    Frame();
    for (float z : {5.0f, 3.0f}) Solid("Guard", "Player", {10.0f, 0.5f, z}, {2.0f, 1.0f, 0.2f});
    RunSeconds(4.0);
    EXPECT_EQ(SoundsOf("sounds/HoopHitEnemy.wav"), 1);
    EXPECT_TRUE(ball.playedSound);
    EXPECT_TRUE(ball.col->isTrigger());  // a solid "Player" does not turn it

    // Turned solid, then the level fails: a solid member it collides with still costs the crowd.
    ball.CollidedWithPlayer(player().gameObject());
    ASSERT_FALSE(ball.col->isTrigger());
    platform::Ref<platform::GameObject> ref = ball.gameObject();
    session().OnLevelFailed();
    ASSERT_TRUE(Failed());
    Solid("Member", "Ally", ball.transform()->position() - glm::vec3(0.0f, 0.0f, 0.6f), {1.0f, 1.0f, 0.4f});
    RunSeconds(1.0);
    EXPECT_FALSE(ref);
    EXPECT_EQ(player().GetAllyCount(), 2);
}

TEST_F(ThrowablesTest, AThrownItemShakesTheCameraAtItsFirstWallOnly) {
    LoadLevel(1, false);
    session().camShake = player().motion().camShake;
    game::CameraShake& shake = *session().camShake.Get();
    platform::GameObject* o = engine->ActiveScene().CreateObject("Item");
    auto* body = o->AddComponent<platform::Rigidbody>();
    body->useGravity = false;
    o->AddComponent<platform::SphereCollider>()->SetRadius(0.25f);
    auto* item = o->AddComponent<game::ThrowItem>();
    platform::GameObject* aim = engine->ActiveScene().CreateObject("Aim");
    aim->transform()->SetPosition({3.0f, 1.0f, 40.0f});
    platform::GameObject* first = Solid("WallA", "Wall", {0.0f, 1.0f, 42.0f});
    item->GoToObstacle(aim, {0.0f, 0.0f, 4.0f});
    EXPECT_EQ(o->transform()->position(), glm::vec3(0.0f, 1.0f, 40.0f));
    float longest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Frame();
        longest = std::max(longest, shake.shakeDuration);
        EXPECT_EQ(body->velocity.z, 4.0f);  // forced every frame, even against the wall
    }
    EXPECT_TRUE(item->shaked);
    EXPECT_NEAR(longest, 0.2f, 0.02f);

    platform::Destroy(first);
    Solid("WallB", "Wall", {0.0f, 1.0f, 46.0f});
    RunSeconds(0.5);
    shake.shakeDuration = 0.0f;
    longest = 0.0f;
    for (int i = 0; i < 90; ++i) {
        Frame();
        longest = std::max(longest, shake.shakeDuration);
    }
    EXPECT_GT(o->transform()->position().z, 44.0f);  // it reached the second wall
    EXPECT_EQ(longest, 0.0f);
}

}  // namespace
