// The colour-blind switch: off by default and nothing added; on, every coloured thing carries its
// colour's shape (waiting allies, strips along their length, colour changers, a cross over enemies, one
// badge for the crowd beside its count), the shapes follow colour changes and joins, and the menu's
// switch stores its value and takes the marks away again.
#include <gtest/gtest.h>

#include <map>

#include "game/crowd/ally_char_controller.h"
#include "game/ui/shape_marks.h"
#include "platform/render/text_mesh.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace {

using crowdtest::CrowdTest;
using crowdtest::json;

class ShapeMarksTest : public CrowdTest {
protected:
    void LoadMarked() {
        json strip = crowdtest::Volume("Strip", "ColorPlatform", 60, {{{"type", "ColorPlatform"}, {"_Color", "Yellow"}}},
                                       {4.0f, 1.2f, 1.0f});
        strip["scale"] = {1, 1, 12};
        json changer = crowdtest::Volume("Changer", "ColorChanger", 80, {{{"type", "ColorChanger"}, {"_Color", "Green"}}});
        json enemy = {{"name", "Enemy"},
                      {"position", {3, 0, 100}},
                      {"components",
                       {{{"type", "EnemyCharController"}},
                        {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                        {{"type", "NavMeshAgent"}},
                        {{"type", "Animator"}, {"controller", "animators/Enemy.json"}}}}};
        LoadCrowd(Level(json::array({crowdtest::WaitingAlly("BlueAlly", "Blue", 20),
                                     crowdtest::WaitingAlly("RedAlly", "Red", 30, 1.5f), strip, changer, enemy})),
                  crowdtest::Player("Blue"),
                  json::array({{{"name", "ShapeMarks"}, {"components", {{{"type", "ShapeMarks"}}}}}}));
        RunSeconds(0.1);
    }
    // The shapes shown under the object at `path`, in child order ("-" for a badge switched off).
    std::string ShapesUnder(const std::string& path) {
        std::string out;
        platform::GameObject* o = FindAnywhere(path);
        if (!o) return "?";
        for (platform::Transform* child : o->transform()->children()) {
            if (child->gameObject()->name != game::ShapeMarks::kMarkName) continue;
            const auto* text = child->GetComponent<platform::TextMesh>();
            out += text && text->enabled() ? text->text : "-";
        }
        return out;
    }
    // In the level being played, else anywhere in the scene.
    platform::GameObject* FindAnywhere(const std::string& path) {
        if (platform::Transform* t = activeLevel()->transform()->Find(path)) return t->gameObject();
        return Find(path);
    }
    // The badges of what is in play (the level templates waiting switched off have theirs too).
    size_t Marks() { return engine->ActiveScene().FindObjectsOfType<game::ShapeMark>(false).size(); }
};

TEST_F(ShapeMarksTest, OffByDefaultNothingIsMarked) {
    LoadMarked();
    EXPECT_EQ(Marks(), 0u);
    EXPECT_FALSE(game::ShapeMarks::StoredOn());
}

TEST_F(ShapeMarksTest, OnEveryColouredThingCarriesItsShapeAndTheShapesFollowTheColours) {
    settings.SetInt(game::DataStrings::shapes, 1);
    LoadMarked();
    EXPECT_EQ(ShapesUnder("BlueAlly"), "\u25CF");
    EXPECT_EQ(ShapesUnder("RedAlly"), "\u25B2");
    EXPECT_EQ(ShapesUnder("Strip"), "\u25A0\u25A0") << "12 m of strip: a badge every 5 m";
    EXPECT_EQ(ShapesUnder("Changer"), "\u25C6");
    EXPECT_EQ(ShapesUnder("Enemy"), "\u2716");
    EXPECT_EQ(ShapesUnder("Player/CountHolder"), "\u25CF") << "the crowd's badge beside its count";
    EXPECT_EQ(ShapesUnder("Player/Crowd/MainChar"), "") << "the crowd's members carry none";
    // A badge on the stretched strip keeps its own proportions.
    for (platform::Transform* child : FindAnywhere("Strip")->transform()->children()) {
        const glm::vec3 s = child->lossyScale();
        EXPECT_NEAR(s.x, 1.0f, 1e-4f);
        EXPECT_NEAR(s.z, 1.0f, 1e-4f);
    }

    StartRun();
    GrowTo(4);
    EXPECT_EQ(ShapesUnder("Player/CountHolder"), "\u25CF");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ShapesUnder("Player/Crowd/" + Member(i)->name()), "") << i;
    player().crowd().ChangeColor("Red");
    RunSeconds(0.05);
    EXPECT_EQ(ShapesUnder("Player/CountHolder"), "\u25B2");
    // A waiting ally that joins is told by the crowd's badge from then on.
    auto* ally = FindAnywhere("RedAlly")->GetComponent<game::AllyCharController>();
    player().AddAlly(ally);
    RunSeconds(0.05);
    EXPECT_EQ(ShapesUnder("Player/Crowd/RedAlly"), "-");
    // Fallen away from the crowd (the last member goes first), it gets its badge neither back nor anew.
    platform::Ref<platform::Transform> fallen = ally->transform();
    player().crowd().DropAllies(1);
    RunSeconds(0.6);
    ASSERT_TRUE(fallen);
    ASSERT_EQ(fallen->parent(), nullptr);
    int shown = 0;
    for (platform::Transform* child : fallen->children())
        if (const auto* text = child->GetComponent<platform::TextMesh>()) shown += text->enabled();
    EXPECT_EQ(shown, 0);
}

TEST_F(ShapeMarksTest, TheMenuSwitchStoresItsValueAndTakesTheMarksAway) {
    LoadMarked();
    auto* marks = Find("ShapeMarks")->GetComponent<game::ShapeMarks>();
    marks->SwitchShapes();
    EXPECT_EQ(settings.GetInt(game::DataStrings::shapes, -1), 1);
    const size_t on = Marks();
    EXPECT_EQ(on, 7u) << "two allies, two strip badges, the changer, the enemy, the crowd";
    marks->SwitchShapes();
    RunSeconds(0.05);
    EXPECT_EQ(settings.GetInt(game::DataStrings::shapes, -1), 0);
    EXPECT_EQ(Marks(), 0u);
    marks->SwitchShapes();
    RunSeconds(0.6);  // past a scan: nothing marked twice
    EXPECT_EQ(Marks(), on);
}

}  // namespace
