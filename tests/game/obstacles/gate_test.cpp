// Arithmetic gates: their labels, what each does to the crowd (with the trace of it), a row of gates of
// which only the first reached counts, and a gate that would divide by less than 1.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/game/obstacles/obstacles_fixture.h"

namespace {

using obstaclestest::json;
using obstaclestest::ObstacleTest;
using T = game::MultiplierType;

// Checks arithmetic gates through what they leave behind: the label, the size of the crowd, the
// floating text and the "gate" trace line. Two cases hand a gate's collider to the runner without
// moving, while the row and the gate read from a file are reached by running. Loading a level
// clears the trace, so a case that loops loads again before it builds its gate.
class GateTest : public ObstacleTest {
protected:
    // The gate handed straight to the runner, as its dispatch does.
    void Pass(game::Multiplier& gate) { Touch(*gate.GetComponent<platform::Collider>()); }
};

TEST_F(GateTest, ALabelShowsTheOperationAndTheNumber) {
    // The runner is left standing, so four gates can share one depth without being met.
    LoadLevel();
    EXPECT_EQ(Gate(30, T::Add, 5).multiText->text, "+5");
    EXPECT_EQ(Gate(30, T::Subtract, 3).multiText->text, "-3");
    EXPECT_EQ(Gate(30, T::Multiply, 2).multiText->text, "X2");
    EXPECT_EQ(Gate(30, T::Divide, 2).multiText->text, "/ 2");
}

TEST_F(GateTest, EachOperationChangesTheCrowdInOneStep) {
    struct Case {
        T type;
        int value;
        int size;
        int after;
        const char* text;
    };
    // The last column is the change in members, not the gate's number: tripling 6 gives 18, shown
    // as "+12", and halving 7 leaves 3, shown as "-4". When nothing changes the sign still follows
    // the operation, hence "+0" and "-0".
    for (const Case& c :
         {Case{T::Add, 5, 6, 11, "+5"}, Case{T::Subtract, 3, 6, 3, "-3"}, Case{T::Multiply, 3, 6, 18, "+12"},
          Case{T::Divide, 2, 6, 3, "-3"}, Case{T::Divide, 2, 7, 3, "-4"},  // whole members: rounded down
          Case{T::Multiply, 2, 1, 2, "+1"}, Case{T::Subtract, 4, 4, 0, "-4"}, Case{T::Subtract, 3, 4, 1, "-3"},
          Case{T::Multiply, 1, 4, 4, "+0"}, Case{T::Add, 0, 4, 4, "+0"}, Case{T::Subtract, 0, 4, 4, "-0"}}) {
        SCOPED_TRACE(testing::Message() << platform::EnumNameOf(c.type) << " " << c.value << " on " << c.size);
        LoadLevel(c.size);
        game::Multiplier& gate = Gate(30, c.type, c.value);
        Pass(gate);
        EXPECT_EQ(player().GetAllyCount(), c.after);
        EXPECT_EQ(Floats(), std::vector<std::string>{c.text});
        // The level fails exactly when the gate empties the crowd, as subtracting 4 from 4 does.
        EXPECT_EQ(Failed(), c.after == 0);
        ASSERT_EQ(Events("gate").size(), 1u);
        const auto line = Events("gate")[0];
        EXPECT_EQ(line["kind"], platform::EnumNameOf(c.type));
        EXPECT_EQ(line["value"], c.value);
        EXPECT_EQ(line["before"], c.size);
        EXPECT_EQ(line["after"], c.after);
        // A used gate has its collider switched off, so it cannot count a second time.
        EXPECT_FALSE(gate.GetComponent<platform::Collider>()->enabled());
    }
}

TEST_F(GateTest, OfARowOnTheTrackOnlyTheFirstReachedCountsAndTheNextAUnitOnDoes) {
    LoadLevel(2);
    Gate(40.0f, T::Multiply, 3, "Left");
    Gate(40.2f, T::Subtract, 1, "Right");  // beside it: skipped
    Gate(41.0f, T::Add, 1, "Next");        // a unit beyond the first: counts
    player().motion().move = true;
    RunSeconds(10.0);
    // 2 x 3 = 6, then 6 + 1 = 7; had the skipped gate counted too, the result would be 6.
    EXPECT_EQ(player().GetAllyCount(), 7);
    ASSERT_EQ(Events("gate").size(), 2u);
    EXPECT_EQ(Events("gate")[0]["kind"], "Multiply");
    EXPECT_EQ(Events("gate")[1]["kind"], "Add");
}

TEST_F(GateTest, AGateDividingByLessThanOneChangesNothingAndWarns) {
    // Zero has no quotient, and -2 would turn 5 members into a negative crowd.
    for (int value : {0, -2}) {
        SCOPED_TRACE(value);
        LoadLevel(5);
        // Emptied after loading, so the single warning expected below comes from this gate.
        log.Clear();
        Pass(Gate(30, T::Divide, value));
        EXPECT_EQ(player().GetAllyCount(), 5);
        EXPECT_FALSE(Failed());
        EXPECT_TRUE(Floats().empty());
        EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
        // The refused gate is still traced, with the size unchanged.
        ASSERT_EQ(Events("gate").size(), 1u);
        EXPECT_EQ(Events("gate")[0]["after"], 5);
    }
}

TEST_F(GateTest, AGateFromAFileTakesItsOperationAndOneDividingByZeroIsRefused) {
    // Here the label sits on the gate's own object, not on a child as in the fixture's gates.
    auto gate = [](const std::string& type, int value) {
        return crowdtest::Volume(
            "Gate", "Multiplier", 3,
            json::array({{{"type", "Multiplier"}, {"_Type", type}, {"value", value}}, {{"type", "TextMesh"}}}));
    };
    WriteScene("Bad", flowtest::SessionScene(json::array({Level(json::array({gate("Divide", 0)}))})));
    std::string error;
    EXPECT_FALSE(engine->LoadSceneNow("Bad", &error));
    // The error has to name the file and the path of the object in it.
    EXPECT_NE(error.find("Bad.json: /objects/"), std::string::npos) << error;
    EXPECT_NE(error.find("divisor"), std::string::npos) << error;

    LoadCrowd(Level(json::array({gate("Multiply", 3)})));
    EXPECT_EQ(activeLevel()->transform()->Find("Gate")->gameObject()->GetComponent<platform::TextMesh>()->text, "X3");
    StartRun();
    // The crowd must be 2 before the gate is reached: 2 x 3 = 6.
    GrowTo(2);
    RunSeconds(2.0);
    EXPECT_EQ(player().GetAllyCount(), 6);
}

}  // namespace
