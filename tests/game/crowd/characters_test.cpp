// Ally and enemy characters: joining or costing a member through their own volumes, freezing, the
// enemy's idle rule, and the ally groups' feedback.
#include <gtest/gtest.h>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/ally_parent.h"
#include "game/crowd/enemy_char_controller.h"
#include "platform/anim/animator.h"
#include "platform/runtime/time.h"
#include "platform/tween/tween.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace {

using crowdtest::CrowdTest;
using crowdtest::json;

class CharactersTest : public CrowdTest {
protected:
    // The box is 1.8 high and centred at 0.9, so it stands on the ground and reaches 0.4 to each
    // side. The position along the track comes first, as the tests that do not care about the side
    // leave x at 0.
    json Enemy(const std::string& name, float z, float x = 0.0f) {
        return {{"name", name},
                {"position", {x, 0, z}},
                {"components",
                 {{{"type", "EnemyCharController"}},
                  {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                  {{"type", "NavMeshAgent"}},
                  {{"type", "Animator"}, {"controller", "animators/Enemy.json"}},
                  {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.9, 0}}, {"size", {0.8, 1.8, 0.8}}}}},
                {"children", {{{"name", "Body"}}, {{"name", "Hat"}}}}};
    }
    // The path starts below the active level's own object. A wrong path gives null, which the
    // tests that go straight on to GetComponent do not check for.
    platform::GameObject* InLevel(const std::string& path) {
        platform::Transform* t = activeLevel()->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
};

// The runner covers 5 units a second, so the waits of 1.2, 1 and 1 seconds end at z 6, 11 and 16,
// each just past one of the allies at 5, 10 and 15. "BLUE" against a crowd of "Blue" shows that
// the case of a colour's name does not count.
TEST_F(CharactersTest, AWaitingAllyOfTheCrowdsColourJoinsAndOneOfAnotherCostsAMember) {
    json allies = {{"name", "Waiting"},
                   {"children",
                    {crowdtest::WaitingAlly("Same", "BLUE", 5), crowdtest::WaitingAlly("Other", "Red", 10),
                     crowdtest::WaitingAlly("Late", "Blue", 15)}}};
    LoadCrowd(Level(json::array({allies})));
    StartRun();
    // Held through a Ref because the object is destroyed on contact and the Ref then tests false.
    // The ally that joins lives on, so a plain pointer does for it.
    platform::Ref<platform::GameObject> other = InLevel("Waiting/Other");
    game::AllyCharController* same = InLevel("Waiting/Same")->GetComponent<game::AllyCharController>();
    RunSeconds(1.2);  // z 6
    ASSERT_EQ(player().GetAllyCount(), 2);
    EXPECT_EQ(Member(1), same);
    EXPECT_EQ(same->transform()->parent(), player().crowd().allyParent.Get());
    // Its own volume goes off on joining, so that it can no longer act as a waiting ally.
    EXPECT_FALSE(same->GetComponent<platform::Collider>()->enabled());
    EXPECT_EQ(same->lastTrigger(), "Run");
    EXPECT_EQ(player().crowd().score, 1);
    RunSeconds(1.0);  // z 11: the red one met
    EXPECT_FALSE(other);
    EXPECT_EQ(player().GetAllyCount(), 1);
    EXPECT_EQ(player().crowd().score, 0);
    EXPECT_EQ(Events("shake").size(), 1u);
    // One entry for each change of size: up to 2 as the blue ally joins, back to 1 as the red one
    // costs a member.
    EXPECT_EQ(Sizes(), (std::vector<int>{2, 1}));
    RunSeconds(1.0);  // z 16
    EXPECT_EQ(player().GetAllyCount(), 2);
}

// With nobody else to lose, the leader itself is the member taken, and that ends the level with a
// single fail event.
TEST_F(CharactersTest, AWrongAllyAgainstACrowdOfOneFailsTheLevel) {
    LoadCrowd(Level(json::array({crowdtest::WaitingAlly("Other", "Red", 5)})));
    StartRun();
    platform::Ref<game::AllyCharController> main = player().crowd().mainChar;
    RunSeconds(1.5);
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(main);
    EXPECT_EQ(Events("fail").size(), 1u);
    EXPECT_EQ(Events("state").back().value("state", ""), "Failed");
}

TEST_F(CharactersTest, WaitingAlliesIgnoreTheCrowdOutsidePlay) {
    LoadCrowd(
        Level(json::array({crowdtest::WaitingAlly("Same", "Blue", 5), crowdtest::WaitingAlly("Other", "Red", 6)})));
    StartRun();
    RunSeconds(0.5);
    session().OnLevelFailed();  // the runner stops; the crowd is carried over them by hand
    // Between the two allies, at z 5 and 6. After half a second the runner had only come to about
    // z 2.5, so neither was met while the level was in play.
    player().transform()->SetPosition({0, 0, 5.5f});
    RunSeconds(0.5);
    EXPECT_EQ(player().GetAllyCount(), 1);
    EXPECT_TRUE(InLevel("Same"));
    EXPECT_TRUE(InLevel("Other"));
}

TEST_F(CharactersTest, ACrowdMemberFreezesWhenTheLevelFails) {
    LoadCrowd(Level());
    StartRun();
    game::AllyCharController* main = player().crowd().mainChar.Get();
    auto* body = main->gameObject()->AddComponent<platform::Rigidbody>();
    body->velocity = {0, 1, 0};
    // Has to follow AddComponent: the controller is to freeze a body that it did not have when the
    // level was loaded.
    main->RefreshComponents();
    platform::Tweens::MoveY(main->transform(), 3.0f, 1.0f);
    // No time runs between this call and the checks, so the freeze must happen within the call.
    // The one-second tween could not have ended by itself.
    session().OnLevelFailed();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->velocity, glm::vec3(0.0f));
    EXPECT_FALSE(platform::Tweens::IsTweening(main->transform()));
}

TEST_F(CharactersTest, AnEnemyTurnsIdleOncePassedWithinItsRangeAndCostsAMemberOnContact) {
    json enemies = {
        {"name", "Enemies"},
        {"children", {Enemy("At19", -19, 3), Enemy("At20", -20, 3), Enemy("Ahead", 5, 3), Enemy("Hit", 30)}}};
    LoadCrowd(Level(json::array({enemies})));
    game::EnemyCharController* hit = InLevel("Enemies/Hit")->GetComponent<game::EnemyCharController>();
    EXPECT_EQ(hit->rb(), nullptr);  // its pieces are found a step after it woke
    RunSeconds(0.05);
    EXPECT_NE(hit->rb(), nullptr);
    EXPECT_EQ(hit->stacks, 1);
    StartRun();
    // Holds the runner near z 0, so that the distances to the enemies stay as they are set.
    player().motion().move = false;
    RunSeconds(0.1);
    auto trigger = [&](const std::string& name) {
        return InLevel("Enemies/" + name)->GetComponent<game::EnemyCharController>()->lastTrigger();
    };
    // The enemies stand 3 to the side: 19 and 20 along z are sqrt(370) and sqrt(409) away.
    InLevel("Enemies/At19")->transform()->SetPosition({0, 0, -19});
    // Both enemies now stand at x 0, about 19 and 20 behind the runner, and the limit falls
    // between them. Ahead is nearer than either but has not been passed, so distance alone does
    // not make an enemy idle.
    InLevel("Enemies/At20")->transform()->SetPosition({0, 0, -20});
    RunSeconds(0.1);
    EXPECT_EQ(trigger("At19"), "Idle");
    EXPECT_EQ(trigger("At20"), "");
    EXPECT_EQ(trigger("Ahead"), "");

    // A crowd of three can lose one and play on. The runner then goes 6.5 * 5 = 32.5 units, past
    // Hit at z 30, and the count of 2 at the end shows that no other enemy cost a member.
    GrowTo(3);
    player().motion().move = true;
    platform::Ref<platform::GameObject> hitRef = hit->gameObject();
    RunSeconds(6.5);  // z 32.5
    EXPECT_FALSE(hitRef);
    EXPECT_EQ(player().GetAllyCount(), 2);
}

TEST_F(CharactersTest, AnEnemyFreezesWhenTheLevelFailsAndStillCostsAMemberAfterwards) {
    LoadCrowd(Level(json::array({Enemy("Enemy", 40)})));
    // Lets the enemy find its agent and body first; as the test above shows, they are still null
    // right after loading.
    RunSeconds(0.1);
    StartRun();
    player().motion().move = false;
    GrowTo(3);
    session().OnLevelFailed();
    auto* enemy = InLevel("Enemy")->GetComponent<game::EnemyCharController>();
    EXPECT_FALSE(enemy->agent()->enabled());
    EXPECT_TRUE(enemy->rb()->isKinematic);
    // The contact is delivered by hand because the runner no longer moves. The count going from 3
    // to 2 shows that freezing does not switch off the cost.
    enemy->OnTriggerEnter(*player().crowd().mainChar->GetComponent<platform::Collider>());
    EXPECT_EQ(player().GetAllyCount(), 2);
}

TEST_F(CharactersTest, JoiningMembersRunInStepWithTheLeaderAndOnlyRunningSwitchesTheAnimatorOn) {
    LoadCrowd(Level(), crowdtest::Player("Blue", 1));
    StartRun();
    player().motion().move = false;
    // Stops away from the start of the cycle, so a copy that simply began its run at 0 would not
    // pass for one in step.
    RunSeconds(0.27);  // part of the way into a run cycle
    auto* leader = player().crowd().mainChar->GetComponent<platform::Animator>();
    ASSERT_EQ(leader->GetCurrentAnimatorStateInfo(0).name, "Run");
    player().AddAlly(1);
    auto* copy = Member(1)->GetComponent<platform::Animator>();
    const float lead = leader->GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_EQ(copy->GetCurrentAnimatorStateInfo(0).name, "Run");
    // The leader's time also counts whole cycles, and only the part within the cycle is handed on:
    // 1.35 would give 0.35.
    EXPECT_NEAR(copy->GetCurrentAnimatorStateInfo(0).normalizedTime, lead - std::floor(lead), 1e-4f);

    game::AllyCharController* f = Find("Player/Crowd/Follower_0")->GetComponent<game::AllyCharController>();
    auto* own = f->GetComponent<platform::Animator>();
    f->DisableAnimator();
    // Idle must leave a disabled animator as it is; PlayAnim with "Run" is what turns it on again,
    // starting at the given share of the cycle.
    f->Idle();
    EXPECT_FALSE(own->enabled());
    f->PlayAnim("Run", 0.5f);
    EXPECT_TRUE(own->enabled());
    EXPECT_NEAR(own->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
}

TEST_F(CharactersTest, AnAllyGroupShowsPerfectWhenItsLastAllyIsReported) {
    json group = {
        {"name", "Group"},
        {"components", {{{"type", "AllyParent"}, {"_Color", "Blue"}}}},
        {"children", {crowdtest::WaitingAlly("A", "Blue", 100), crowdtest::WaitingAlly("B", "Blue", 100, 1)}}};
    LoadCrowd(Level(json::array({group})));
    auto* parent = InLevel("Group")->GetComponent<game::AllyParent>();
    auto* a = InLevel("Group/A")->GetComponent<game::AllyCharController>();
    auto* b = InLevel("Group/B")->GetComponent<game::AllyCharController>();
    ASSERT_EQ(parent->remaining(), 2u);
    parent->OnAllyAdded(a);
    EXPECT_TRUE(Events("feedback").empty());
    parent->OnAllyAdded(b);
    // The group does not guard against a second report: with nobody left to wait for, it shows its
    // feedback again, hence two events. Keeping reports single is up to the caller, as the next
    // test shows.
    parent->OnAllyAdded(b);
    ASSERT_EQ(Events("feedback").size(), 2u);
    EXPECT_EQ(Find("UI/Feedback/Line")->GetComponent<platform::Text>()->text, "Perfect!");
}

TEST_F(CharactersTest, TakingAWholeGroupIntoTheCrowdShowsPerfectOnce) {
    json group = {
        {"name", "Group"},
        {"components", {{{"type", "AllyParent"}, {"_Color", "Blue"}}}},
        {"children", {crowdtest::WaitingAlly("A", "Blue", 100), crowdtest::WaitingAlly("B", "Blue", 100, 1)}}};
    LoadCrowd(Level(json::array({group, crowdtest::WaitingAlly("Loner", "Blue", 120)})));
    auto* a = InLevel("Group/A")->GetComponent<game::AllyCharController>();
    auto* b = InLevel("Group/B")->GetComponent<game::AllyCharController>();
    auto* loner = InLevel("Loner")->GetComponent<game::AllyCharController>();
    player().AddAlly(a);
    player().AddAlly(loner);  // joins from no group: nothing to report
    EXPECT_TRUE(Events("feedback").empty());
    player().AddAlly(b);
    // AddAlly turns away a member it already has before the group hears of it, so the feedback
    // stays at one. The crowd ends at 4: the leader, the two of the group and the loner.
    player().AddAlly(b);  // already in the crowd: not reported again
    EXPECT_EQ(Events("feedback").size(), 1u);
    EXPECT_EQ(player().GetAllyCount(), 4);
}

}  // namespace
