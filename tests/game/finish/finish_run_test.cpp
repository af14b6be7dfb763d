// The finish run from the runner's side: the finish line, and the bonus tiles' rule (each tile entered
// with more than five members keeps five standing, the first with five or fewer ends the level with its
// multiplier) for crowds of every size, by hand and over a row the runner runs across.
#include <gtest/gtest.h>

#include "platform/runtime/time.h"
#include "tests/game/finish/finish_fixture.h"

namespace {

using finishtest::json;

class FinishRunTest : public finishtest::FinishTest {
protected:
    platform::Collider& Volume(const std::string& name) { return *Find(name)->GetComponent<platform::BoxCollider>(); }
    int BonusEvents(const char* key) const {
        int n = 0;
        for (auto& e : Events("bonus")) n += e.contains(key);
        return n;
    }
};

TEST_F(FinishRunTest, EachTileKeepsFiveUntilOneEntersWithFiveOrFewer) {
    struct Case {
        int crowd;
        int endsOn;  // 1-based
        int left;
        std::vector<std::string> labels;  // before the first tile, then after each tile that kept five
    };
    for (const Case& c : {Case{1, 1, 1, {"1"}}, Case{5, 1, 5, {"5"}}, Case{6, 2, 1, {"6", "1"}},
                          Case{23, 5, 3, {"23", "18", "13", "8", "3"}}}) {
        SCOPED_TRACE(c.crowd);
        trace.clear();
        LoadCrowd(Level(), crowdtest::Player(), finishtest::TileRow(6, 300));
        StartRun();
        GrowTo(c.crowd);
        std::vector<std::string> labels = {Label()};
        std::vector<glm::vec3> stops;
        int endedOn = 0;
        for (int k = 1; k <= 6 && endedOn == 0; ++k) {
            const std::string name = "Bonus_" + game::DecimalText(game::TileMultiplier(8.0f + 2.0f * k));
            stops.push_back(player().transform()->position());
            Touch(Volume(name));
            Touch(Volume(name));  // a tile counts once
            if (session().state == game::GameState::Completed) endedOn = k;
            RunSeconds(0.5);
            if (endedOn == 0) labels.push_back(Label());
        }
        EXPECT_EQ(endedOn, c.endsOn);
        EXPECT_EQ(player().GetAllyCount(), c.left);
        EXPECT_EQ(labels, c.labels);
        EXPECT_FALSE(player().motion().move);
        for (int i = 0; i < player().GetAllyCount(); ++i) EXPECT_EQ(Member(i)->lastTrigger(), "Idle");
        EXPECT_EQ(BonusEvents("kept"), c.endsOn - 1);
        EXPECT_EQ(BonusEvents("completed"), 1);
        EXPECT_EQ(Events("tile").size(), 1u);  // only the last tile blinks

        // The members kept by tile k stand at the one point where the runner entered it, facing the track.
        int standing = 0;
        for (auto* ally : engine->ActiveScene().FindObjectsOfType<game::AllyCharController>()) {
            if (player().InRoster(ally)) continue;
            ++standing;
            EXPECT_EQ(ally->transform()->parent(), nullptr);
            EXPECT_EQ(ally->lastTrigger(), "Idle");
            EXPECT_EQ(ally->transform()->rotation(), glm::quat(1, 0, 0, 0));
            bool atAStop = false;
            for (size_t k = 0; k + 1 < stops.size(); ++k)
                atAStop = atAStop || ally->transform()->position() == stops[k];
            EXPECT_TRUE(atAStop) << ally->transform()->position().z;
        }
        EXPECT_EQ(standing, 5 * (c.endsOn - 1));

        RunSeconds(1.6);  // the session's completion routine shows the screen 1.5 s later
        EXPECT_FLOAT_EQ(ui().lastMultiplier(), game::TileMultiplier(8.0f + 2.0f * c.endsOn));
    }
}

TEST_F(FinishRunTest, ACrowdOfEightRunsOverTheLineAndTheRowAndEndsOnTheSecondTile) {
    json extra = finishtest::TileRow(4, 30);
    extra.push_back(crowdtest::Volume("FinishLine", "FinishLine", 26, json::array(), {4, 2, 0.5}));
    LoadCrowd(Level(), crowdtest::Player(), extra);
    StartRun();
    GrowTo(8);
    for (int i = 0; i < 60 * 12 && session().state != game::GameState::Completed; ++i) Frame();
    ASSERT_EQ(session().state, game::GameState::Completed);
    EXPECT_FLOAT_EQ(player().motion().forwardSpeed, 10.0f);
    EXPECT_EQ(player().GetAllyCount(), 3);

    std::vector<std::string> order;
    for (auto& line : trace) {
        const std::string ev = line.value("ev", "");
        if (ev == "finish" || ev == "bonus" || (ev == "state" && line.value("state", "") == "Completed"))
            order.push_back(ev + ":" + line.value("tile", line.value("state", "")));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"finish:", "bonus:Bonus_1", "bonus:Bonus_1.2", "state:Completed"}));
    const auto completed = Events("bonus").back();
    EXPECT_TRUE(completed.value("completed", false));
    EXPECT_DOUBLE_EQ(completed.value("multiplier", 0.0), 1.2);  // the decimal the tile reads, not the float

    // The five left behind stand where the runner was as it entered the first tile.
    int onFirst = 0;
    for (auto* ally : engine->ActiveScene().FindObjectsOfType<game::AllyCharController>())
        if (!player().InRoster(ally)) {
            const float z = ally->transform()->position().z;
            EXPECT_TRUE(z > 30 - 2.9f - 0.4f && z < 30 - 2.9f) << z;
            ++onFirst;
        }
    EXPECT_EQ(onFirst, 5);
    const float stoppedAt = player().transform()->position().z;
    RunSeconds(1.6);
    EXPECT_EQ(player().transform()->position().z, stoppedAt);
    EXPECT_FLOAT_EQ(ui().lastMultiplier(), 1.2f);
    EXPECT_EQ(HapticsOf(game::HapticTypes::Success), 1);
}

TEST_F(FinishRunTest, MembersLeftOnATileStayPutThoughTheyWereGlidingIntoLine) {
    // Past the finish line, followers the trail does not reach yet glide into line behind the leader;
    // the five a tile keeps must not glide on from where they were left.
    json extra = finishtest::TileRow(1, 300);
    extra.push_back(crowdtest::Volume("Finish", "FinishLine", 300));
    LoadCrowd(Level(), crowdtest::Player(), extra);
    StartRun();
    GrowTo(12);  // half a second of trail: the last followers stand beyond it
    Touch(Volume("Finish"));
    Frame(2);
    std::vector<game::AllyCharController*> last;
    for (int i = 7; i < 12; ++i) last.push_back(Member(i));
    const glm::vec3 at = player().transform()->position();
    Touch(Volume("Bonus_1"));
    ASSERT_EQ(player().GetAllyCount(), 7);
    RunSeconds(0.6);
    for (auto* m : last) EXPECT_EQ(m->transform()->position(), at);
}

// A gate's pulse runs down the crowd member by member; the five a tile keeps may be mid-pulse, and they
// stand at their own size, like the members the pulse has left.
TEST_F(FinishRunTest, MembersLeftOnATileDuringAGatesPulseStandAtTheirOwnSize) {
    json extra = finishtest::TileRow(1, 300);
    LoadCrowd(Level(), crowdtest::Player(), extra);
    StartRun();
    GrowTo(12);
    const glm::vec3 normal = Member(1)->transform()->lossyScale();
    player().StartCoroutine(player().ShowPassThroughEffect());
    RunSeconds(0.4);  // the last members' pulses are under way (each starts 0.04 s after the one before)
    std::vector<platform::Ref<game::AllyCharController>> last;
    bool grown = false;
    for (int i = 7; i < 12; ++i) {
        last.emplace_back(Member(i));
        grown = grown || Member(i)->transform()->lossyScale().x > normal.x * 1.01f;
    }
    ASSERT_TRUE(grown) << "caught mid-pulse";
    Touch(Volume("Bonus_1"));
    ASSERT_EQ(player().GetAllyCount(), 7);
    RunSeconds(1.0);
    for (auto& m : last) {
        ASSERT_TRUE(m);
        const glm::vec3 size = m->transform()->lossyScale();
        EXPECT_NEAR(size.x, normal.x, 1e-4f);
        EXPECT_NEAR(size.y, normal.y, 1e-4f);
    }
    EXPECT_NEAR(Member(1)->transform()->lossyScale().x, normal.x, 1e-4f) << "the pulse ended on the others";
}

TEST_F(FinishRunTest, TheFinishLineDoublesTheSpeedOnlyOnItsFirstEntry) {
    LoadCrowd(Level(), crowdtest::Player(), json::array({crowdtest::Volume("Finish", "FinishLine", 300)}));
    StartRun();
    Touch(Volume("Finish"));
    Touch(Volume("Finish"));
    EXPECT_TRUE(player().motion().finishLineReached);
    EXPECT_FLOAT_EQ(player().motion().forwardSpeed, 10.0f);
    ASSERT_EQ(Events("finish").size(), 1u);
    EXPECT_DOUBLE_EQ(Events("finish")[0].value("speed", 0.0), 10.0);
}

// Whatever face the runner is on at the finish line, and however big the crowd, the level ends: the line
// counts where the leader passes it (its volume stands on the top face only), the crowd is taken onto
// the tiles' face, and a crowd the row cannot hold completes on the last tile when it runs past it.
TEST_F(FinishRunTest, EveryRunPastTheLineEndsOnATileWhateverItsFaceOrSize) {
    struct Case {
        const char* name;
        bool underTheGround;  // climbed down under the ground before the line
        int crowd;
        const char* tile;  // the tile it completes on
        int left;
    };
    const Case cases[] = {
        {"under the ground, one member", true, 1, "Bonus_1", 1},
        {"on top, more members than the row holds", false, 18, "Bonus_1.4", 3},
        {"under the ground, more than the row holds", true, 18, "Bonus_1.4", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        json level = Level();
        level["children"][2]["position"] = {0, 0, 20};  // the finish line, with no volume of its own
        level["children"][3]["position"] = {0, 0, 0};
        level["children"][3]["children"] = finishtest::TileRow(3, 30);
        LoadCrowd(level);
        StartRun();
        GrowTo(c.crowd);
        if (c.underTheGround) {
            player().OnSwipeDown();
            RunSeconds(1.0);
            ASSERT_FALSE(player().motion().isAbovePlatform);
            ASSERT_LT(player().motion().character->transform()->position().y, -0.5f);
        }
        for (int i = 0; i < 60 * 20 && session().state != game::GameState::Completed; ++i) Frame();
        ASSERT_EQ(session().state, game::GameState::Completed);
        EXPECT_EQ(Events("finish").size(), 1u);
        const auto completed = Events("bonus").back();
        EXPECT_TRUE(completed.value("completed", false));
        EXPECT_EQ(completed.value("tile", ""), c.tile);
        EXPECT_EQ(player().GetAllyCount(), c.left);
        // On the tiles' face, upright, with the leader on its body.
        const platform::Transform* body = player().motion().character->transform();
        EXPECT_TRUE(player().motion().isAbovePlatform);
        EXPECT_NEAR(body->position().y, 0.0f, 1e-4f);
        EXPECT_NEAR(body->position().x, 0.0f, 1e-4f);
        EXPECT_NEAR((body->rotation() * glm::vec3(0, 1, 0)).y, 1.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(Member(0)->transform()->localPosition(), player().leaderRestPlace()), 0.0f, 1e-4f);
        const float stoppedAt = player().transform()->position().z;
        RunSeconds(1.0);
        EXPECT_EQ(player().transform()->position().z, stoppedAt);
    }
}

}  // namespace
