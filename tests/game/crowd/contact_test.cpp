// The runner's contact dispatch: each tag's row with its guards, run on volumes handed to the runner
// and on volumes the runner reaches on the track.
#include <gtest/gtest.h>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/color_changer.h"
#include "game/finish/bonus_tile.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "platform/runtime/time.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace {

using crowdtest::CrowdTest;
using crowdtest::json;

// Hands tagged volumes to a standing runner and checks what its dispatch changed: crowd size,
// motion flags, session state, HUD, haptics and trace lines. Most tests touch the same volume
// twice, which tells the tags handled once from those that act on each entry. LoadAndStart gives
// each case a fresh level and ends by emptying the trace and the haptics record, so the counts
// that follow belong to the touches alone. The last test goes through physics instead, to show
// that a volume met on the track ends up in the same dispatch.
class ContactTest : public CrowdTest {
protected:
    // The order matters. The run must have started before the runner is stopped, and it must stand
    // before GrowTo lets half a second pass, or it would walk on. The clearing comes last, so that
    // nothing logged by starting or growing is counted.
    void LoadAndStart(int size = 1) {
        LoadCrowd(Level());
        StartRun();
        player().motion().move = false;  // the runner stands; contacts come by hand
        GrowTo(size);
        trace.clear();
        platform::Haptics::ClearPlayed();
    }
    // Counts logged contacts of one tag. A contact that a guard turns away leaves no line, so this
    // tells handled contacts from repeated or refused ones.
    int Contacts(const std::string& tag) const {
        int n = 0;
        for (auto& line : Events("contact")) n += line.value("tag", "") == tag;
        return n;
    }
};

TEST_F(ContactTest, ASawBladeCostsItsCountOnceAndACrowdSmallerThanThatFails) {
    struct Case {
        int size;
        int left;
        bool fails;
    };
    // The volume has no component to name a cost, so five is the dispatch's own amount: 8 leaves
    // 3, while 3 is cut to 0 and fails the level.
    for (Case c : {Case{8, 3, false}, Case{3, 0, true}}) {
        SCOPED_TRACE(c.size);
        LoadAndStart(c.size);
        const int score = player().crowd().score;
        platform::Collider& saw = MakeVolume("Saw", "SawBlade", 10);
        Touch(saw);
        Touch(saw);
        EXPECT_EQ(player().GetAllyCount(), c.left);
        EXPECT_EQ(Failed(), c.fails);
        // The score loses the full five even when only three members were there to take.
        EXPECT_EQ(player().crowd().score, score - 5);
        EXPECT_EQ(Floats(), std::vector<std::string>{"-5"});  // the drops themselves show nothing
        EXPECT_EQ(Contacts("SawBlade"), 1);
        EXPECT_EQ(HapticsOf(game::HapticTypes::Warning), 1);
        EXPECT_TRUE(ui().effectActive);  // the red flash
        EXPECT_EQ(Events("fail").size(), c.fails ? 1u : 0u);
    }
}

// Unlike the saw, a blocker has no once-only guard: the same volume entered again gives a second
// knockback and a second warning haptic.
TEST_F(ContactTest, ABlockerEnteredTwiceKnocksTheRunnerBackTwice) {
    LoadAndStart();
    player().motion().move = true;
    RunSeconds(1.0);
    platform::Collider& blocker = MakeVolume("Blocker", "Blocker", 5);
    Touch(blocker);
    RunSeconds(1.0);
    Touch(blocker);
    RunSeconds(1.0);
    EXPECT_EQ(Events("knockback").size(), 2u);
    EXPECT_EQ(HapticsOf(game::HapticTypes::Warning), 2);
}

TEST_F(ContactTest, ABulletIsDestroyedAndCostsOneMemberOnce) {
    LoadAndStart(4);
    platform::Collider& bullet = MakeVolume("Bullet", "Bullet", 10);
    // The handle empties when its object is destroyed, so it can be tested afterwards, when the
    // `bullet` reference may no longer be used. For the same reason both touches come before the
    // frame is run.
    platform::Ref<platform::GameObject> ref = bullet.gameObject();
    Touch(bullet);
    Touch(bullet);
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(player().GetAllyCount(), 3);
}

TEST_F(ContactTest, OfGatesSideBySideOnlyTheFirstCountsAndTheNextMustBeAUnitAway) {
    // Two +1 gates at 40 and 40.2, then one at 41: it counts after 40, not after 40.2.
    struct Case {
        float first;
        int expected;
    };
    // From 40 the next gate is exactly 1 away and counts: 1 + 1 + 1 = 3. From 40.2 it is only 0.8
    // away and is passed over: 1 + 1 = 2. The neighbour 0.2 away is refused in both runs,
    // whichever side comes first.
    for (Case c : {Case{40.0f, 3}, Case{40.2f, 2}}) {
        SCOPED_TRACE(c.first);
        LoadAndStart();
        auto gate = [this](const std::string& name, float z) -> platform::Collider& {
            platform::Collider& v = MakeVolume(name, "Multiplier", z);
            auto* m = v.gameObject()->AddComponent<game::Multiplier>();
            m->type = game::MultiplierType::Add;
            m->value = 1;
            return v;
        };
        platform::Collider& left = gate("Left", 40.0f);
        platform::Collider& right = gate("Right", 40.2f);
        platform::Collider& next = gate("Next", 41.0f);
        platform::Collider& first = c.first == 40.0f ? left : right;
        Touch(first);
        Touch(c.first == 40.0f ? right : left);
        EXPECT_FALSE(first.enabled());  // a gate taken is switched off
        Touch(next);
        EXPECT_EQ(player().GetAllyCount(), c.expected);
        // One light haptic for each gate that counted; the crowd began at 1, hence the minus one.
        EXPECT_EQ(HapticsOf(game::HapticTypes::LightImpact), c.expected - 1);
    }
}

TEST_F(ContactTest, GatesWorkOutTheCrowdWithOneFloatingTextEach) {
    struct Case {
        game::MultiplierType type;
        int value;
        int size;
        int after;
        std::string text;
    };
    using T = game::MultiplierType;
    // The text shows the change in members, not the gate's own figure: 6 times 3 is 18, so "+12".
    // Division drops the remainder: 7 by 4 leaves 1, so "-6". A change of nothing still shows
    // "+0", and only a crowd brought to 0 fails the level.
    for (const Case& c :
         {Case{T::Add, 5, 6, 11, "+5"}, Case{T::Subtract, 3, 6, 3, "-3"}, Case{T::Multiply, 3, 6, 18, "+12"},
          Case{T::Divide, 2, 6, 3, "-3"}, Case{T::Divide, 4, 7, 1, "-6"}, Case{T::Multiply, 1, 4, 4, "+0"},
          Case{T::Subtract, 4, 4, 0, "-4"}}) {
        SCOPED_TRACE(c.text);
        LoadAndStart(c.size);
        platform::Collider& v = MakeVolume("Gate", "Multiplier", 30);
        auto* m = v.gameObject()->AddComponent<game::Multiplier>();
        m->type = c.type;
        m->value = c.value;
        Touch(v);
        EXPECT_EQ(player().GetAllyCount(), c.after);
        EXPECT_EQ(Floats(), std::vector<std::string>{c.text});
        EXPECT_EQ(Failed(), c.after == 0);
    }
}

TEST_F(ContactTest, WallsAndBouldersNeedAUnitBeyondTheLastOneAndAreHandledOnce) {
    LoadAndStart(10);
    auto wallAt = [this](const std::string& name, float z, int count) -> platform::Collider& {
        platform::Collider& v = MakeVolume(name, "NumberWall", z);
        v.gameObject()->AddComponent<game::NumberWall>()->count = count;
        return v;
    };
    platform::Collider& early = wallAt("Early", 0.5f, 3);  // at the start the last position is 0
    Touch(early);
    EXPECT_FALSE(player().motion().obstacleWallHit);
    EXPECT_EQ(player().GetAllyCount(), 10);

    // The boulder is half a unit past the wall, so the wall's contact shuts it out: walls and
    // boulders share one last position.
    platform::Collider& wall = wallAt("Wall", 50.0f, 4);
    platform::Collider& boulder = MakeVolume("Boulder", "Boulder", 50.5f);
    boulder.gameObject()->AddComponent<game::Boulder>()->count = 2;
    Touch(wall);
    Touch(wall);
    Touch(boulder);
    EXPECT_TRUE(player().motion().obstacleWallHit);
    EXPECT_EQ(Contacts("NumberWall"), 1);
    EXPECT_EQ(Contacts("Boulder"), 0);
    // Taken before time runs on, because the wall is destroyed during the next second.
    platform::Ref<platform::GameObject> wallRef = wall.gameObject();
    RunSeconds(1.1);
    EXPECT_FALSE(player().motion().obstacleWallHit);  // the count-down is over and the runner moves on
    // 10 - 4 = 6. Had the second touch or the boulder's 2 counted as well, fewer would be left.
    EXPECT_EQ(player().GetAllyCount(), 6);
    EXPECT_FALSE(wallRef);  // its number reached 0: it broke
}

TEST_F(ContactTest, AWallOrGateVolumeWithoutItsComponentIsLoggedAndDoesNotHoldTheRunner) {
    LoadAndStart(3);
    for (const char* tag : {"NumberWall", "Boulder", "Multiplier", "ColorChanger", "Bonus"}) {
        SCOPED_TRACE(tag);
        // Cleared for each tag, so the single error expected below is this volume's own. All five
        // stand at z 30, so the error must come even when another bare volume was touched at that
        // very depth.
        log.Clear();
        Touch(MakeVolume(std::string("Bare") + tag, tag, 30));
        EXPECT_FALSE(player().motion().obstacleWallHit);
        EXPECT_EQ(player().GetAllyCount(), 3);
        EXPECT_EQ(log.Count(platform::LogLevel::Error), 1);
    }
}

TEST_F(ContactTest, TheFinishLineDoublesTheSpeedOnce) {
    LoadAndStart();
    platform::Collider& line = MakeVolume("Finish", "FinishLine", 300);
    // Read before the first touch; a second doubling would show as four times this value.
    const float speed = player().motion().forwardSpeed;
    Touch(line);
    Touch(line);
    EXPECT_TRUE(player().motion().finishLineReached);
    EXPECT_FLOAT_EQ(player().motion().forwardSpeed, 2 * speed);
}

TEST_F(ContactTest, BonusTilesKeepFiveBackUntilOneEndsTheLevelWithItsMultiplier) {
    LoadAndStart(8);
    auto tile = [this](const std::string& name, float z, float multiplier) -> platform::Collider& {
        platform::Collider& v = MakeVolume(name, "Bonus", z);
        v.gameObject()->AddComponent<game::BonusTile>()->multiplier = multiplier;
        return v;
    };
    platform::Collider& first = tile("Bonus_1", 300, 1.0f);
    platform::Collider& second = tile("Bonus_1.2", 306, 1.2f);
    // The last of eight in the roster. It is fetched now because the first tile takes it out of
    // the roster, after which Member(7) would throw.
    game::AllyCharController* left = Member(7);
    Touch(first);
    Touch(first);
    // 8 - 5 = 3, and the second touch of the same tile takes no more. The five left behind are
    // detached and stand idle where the runner is.
    EXPECT_EQ(player().GetAllyCount(), 3);
    EXPECT_EQ(left->transform()->parent(), nullptr);
    EXPECT_EQ(left->lastTrigger(), "Idle");
    EXPECT_EQ(left->transform()->position(), player().transform()->position());
    EXPECT_NE(session().state, game::GameState::Completed);
    Touch(second);
    EXPECT_FALSE(player().motion().move);
    // Three members cannot leave five behind, so this tile takes none of them and ends the level
    // instead.
    EXPECT_EQ(player().GetAllyCount(), 3);
    EXPECT_EQ(session().state, game::GameState::Completed);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Member(i)->lastTrigger(), "Idle");
    // The multiplier reaches the HUD only some time after the level has completed.
    RunSeconds(1.6);
    EXPECT_FLOAT_EQ(ui().lastMultiplier(), 1.2f);
}

TEST_F(ContactTest, ATutorialVolumeShowsItsStepOrCompletesItDuringASwitch) {
    LoadCrowd(Level());
    // StartRun would mark the tutorial as done, so the session is started directly here.
    session().StartGame();  // the tutorial is not done
    platform::Collider& show = MakeVolume("Tut_1", "Tutorial", 10);
    Touch(show);
    Touch(show);
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_TRUE(Find("UI/Tutorial/Step_1")->activeSelf());
    EXPECT_TRUE(player().motion().swipeDownTut);
    EXPECT_EQ(ui().SlideTutCount(), 1);

    ui().CompleteSlideTutorial();
    // The step was ended by hand rather than by a swipe, so the flag that waits for the swipe is
    // reset by hand too.
    player().motion().swipeDownTut = false;
    EXPECT_FALSE(Find("UI/Tutorial/Step_1")->activeSelf());
    platform::Collider& during = MakeVolume("Tut_2", "Tutorial", 20);
    player().motion().switchingPos = true;  // the body is between faces
    Touch(during);
    EXPECT_EQ(ui().SlideTutCount(), 3);
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    // Touched in the middle of a switch, the volume counts its step as completed: time keeps
    // running and no swipe is asked for.
    EXPECT_FALSE(player().motion().swipeUpTut);
}

TEST_F(ContactTest, AColourChangerEnteredTwiceRepaintsTheCrowdTwice) {
    LoadAndStart(3);
    platform::Collider& changer = MakeVolume("Changer", "ColorChanger", 20);
    changer.gameObject()->AddComponent<game::ColorChanger>()->color = "Red";
    Touch(changer);
    Touch(changer);
    EXPECT_EQ(player().crowd().color, "Red");
    // Each entry repaints, even though the crowd is already Red the second time.
    EXPECT_EQ(Events("color").size(), 2u);
    EXPECT_EQ(HapticsOf(game::HapticTypes::LightImpact), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Member(i)->color, "Red");
        EXPECT_EQ(Member(i)->GetComponent<platform::SkinnedMeshRenderer>()->sharedMaterial()->name, "Red");
    }
}

TEST_F(ContactTest, ContactsOnTheTrackReachTheDispatchThroughTheMainCharactersVolume) {
    json saw = crowdtest::Volume("Saw", "SawBlade", 6);
    LoadCrowd(Level(json::array({saw})));
    StartRun();
    // The runner is not stopped here: it walks about 2.5 units while the crowd grows, still short
    // of the saw at z 6, and the next 1.5 seconds carry it past. Then 7 - 5 = 2.
    GrowTo(7);
    RunSeconds(1.5);
    EXPECT_EQ(Contacts("SawBlade"), 1);
    EXPECT_EQ(player().GetAllyCount(), 2);
}

}  // namespace
