// Choosing the level's environment, path and fog group: the cycle through the groups, forced groups,
// degenerate counts, and what each manager does with its choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dressing/env_manager.h"
#include "game/dressing/fog_manager.h"
#include "game/dressing/group_choice.h"
#include "game/dressing/path_manager.h"
#include "game/flow/level_manager.h"
#include "platform/core/log.h"
#include "platform/runtime/engine.h"
#include "platform/services/trace.h"

namespace game {
namespace {

// Checks how a level number is turned into one of several groups of scenery, and what the managers
// do with the answer. Groups take consecutive levels in list order: with counts 3, 2 and 5, levels
// 1 to 3 get group 0, 4 and 5 group 1, 6 to 10 group 2, and 11 starts over. The first tests call
// the choice directly. The rest run the managers in a real scene, where a LevelManager is given
// the number before the managers' object is activated, and read the outcome from objects, trace
// lines and warnings.
TEST(GroupChoice, GroupsCoverRunsOfLevelsAndTheCycleStartsOver) {
    const std::vector<int> counts = {3, 2, 5};
    const int total = GroupChoice::TotalLevels(counts);
    ASSERT_EQ(total, 10);
    // Shown level number -> group.
    const std::pair<int, int> cases[] = {{1, 0},  {3, 0},  {4, 1},  {5, 1},  {6, 2},  {10, 2}, {11, 0},
                                         {12, 0}, {13, 0}, {14, 1}, {16, 2}, {20, 2}, {21, 0}, {0, 0}};
    for (auto [level, group] : cases)
        EXPECT_EQ(GroupChoice::Choose(counts, total, 0, level, nullptr), group) << "level " << level;
}

TEST(GroupChoice, DegenerateCounts) {
    // A first group of no levels is chosen only as the fallback for multiples of the total.
    const std::vector<int> emptyFirst = {0, 2, 3};
    // The index counts from zero: 0 and 1 fall in group 1, 2 to 4 in group 2. Index 5, a whole
    // cycle, gives 0, and 6 goes on in group 1.
    for (auto [index, group] : {std::pair{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 0}, {6, 1}, {10, 0}})
        EXPECT_EQ(GroupChoice::GroupIndex(emptyFirst, 5, index), group) << index;
    // With a total of 0 a remainder is undefined, so the answer has to come without dividing.
    const std::vector<int> zeros = {0, 0, 0};
    for (int index : {-1, 0, 1, 7, 100}) EXPECT_EQ(GroupChoice::GroupIndex(zeros, 0, index), 0) << index;
    EXPECT_EQ(GroupChoice::GroupIndex({3, 2, 5}, 10, -1), 0);
    EXPECT_EQ(GroupChoice::GroupIndex({3, 2, 5}, 10, -13), 0);
    // The lowest int has no predecessor, so the step from a level counted from one to an index
    // counted from zero must not overflow.
    EXPECT_EQ(GroupChoice::Choose({3}, 3, 0, INT32_MIN, nullptr), 0);
}

TEST(GroupChoice, AForcedGroupWinsUnlessItIsOutsideTheList) {
    const std::vector<int> counts = {3, 2, 5};
    std::string problem;
    for (int level : {1, 4, 9}) EXPECT_EQ(GroupChoice::Choose(counts, 10, 2, level, &problem), 2);
    EXPECT_TRUE(problem.empty());
    // With three groups the last is 2, so 3 is the first value past the end. Level 4 then falls
    // back on its own group 1.
    for (int force : {3, 7, -1}) {
        problem.clear();
        EXPECT_EQ(GroupChoice::Choose(counts, 10, force, 4, &problem), 1) << force;
        EXPECT_NE(problem.find("outside the 3 groups"), std::string::npos) << problem;
    }
}

class EnvManagersTest : public ::testing::Test {
protected:
    platform::Engine engine;
    // Bound to the engine above, so it has to be declared after it.
    platform::Scene& scene = engine.ActiveScene();
    std::vector<platform::Trace::Line> trace;
    std::vector<std::string> warnings;
    int sink = 0;

    void SetUp() override {
        platform::Trace::SetSink([this](const platform::Trace::Line& l) { trace.push_back(l); });
        sink = platform::Log::AddSink([this](platform::LogLevel level, std::string_view m) {
            if (level == platform::LogLevel::Warning) warnings.emplace_back(m);
        });
        // The pointer is static and could still refer to an object of an earlier test's scene.
        LevelManager::Instance = nullptr;
    }
    // Both sinks capture this fixture but are registered outside it, so they must go before it
    // does.
    void TearDown() override {
        platform::Trace::SetSink(nullptr);
        platform::Log::RemoveSink(sink);
    }
    void Level(int shown) {
        // The object stays inactive until the number is set and the component disabled, since
        // activating it earlier could let the component start.
        platform::GameObject* o = scene.CreateInactiveObject("LevelManager");
        LevelManager* levels = o->AddComponent<LevelManager>();
        LevelManager::Instance = levels;
        levels->externalLevel = shown;
        levels->SetEnabled(false);  // holds the number without making a level
        o->SetActive(true);
    }
    platform::GameObject* Template(const std::string& name) {
        platform::GameObject* t = scene.CreateObject(name);
        // Off the origin and inactive, so a copy that is active at the origin shows that the
        // manager changed both.
        t->transform()->SetPosition({5, 0, 0});
        t->SetActive(false);
        return t;
    }
};

TEST_F(EnvManagersTest, EachManagerDressesTheLevelOnceItsNumberIsKnown) {
    Level(4);
    platform::GameObject* root = scene.CreateInactiveObject("Dressing");
    auto* env = root->AddComponent<EnvManager>();
    auto* path = root->AddComponent<PathManager>();
    auto* fog = root->AddComponent<FogManager>();
    std::vector<platform::GameObject*> fogs;
    for (int i = 0; i < 3; ++i) {
        // The counts are 3, 2 and 1, six levels in all, so level 4 opens group 1.
        env->envGroups.push_back({3 - i, Template("Env" + std::to_string(i))});
        path->pathGroups.push_back({3 - i, Template("Path" + std::to_string(i))});
        fogs.push_back(Template("Fog" + std::to_string(i)));
        fog->envGroups.push_back({3 - i, fogs.back()});
    }
    root->SetActive(true);
    engine.Frame(1.0 / 60);
    EXPECT_EQ(env->totalLevels, 6);
    ASSERT_NE(env->placed(), nullptr);
    EXPECT_EQ(env->placed()->name, "Env1(Clone)") << "level 4 is the first of group 1";
    EXPECT_TRUE(env->placed()->activeInHierarchy());
    EXPECT_EQ(env->placed()->transform()->position(), glm::vec3(0.0f)) << "at the world origin";
    EXPECT_EQ(scene.Find("Path1(Clone)") != nullptr, true);
    // Fog groups are switched in place, not copied like the other two.
    EXPECT_FALSE(fogs[0]->activeSelf());
    EXPECT_TRUE(fogs[1]->activeSelf());
    EXPECT_FALSE(fogs[2]->activeSelf());
    std::vector<std::string> lines;
    for (auto& l : trace)
        if (l["ev"] == "group") lines.push_back(l.dump());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"environment\":1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"path\":1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"fog\":1"), std::string::npos) << lines[2];
    engine.Frame(1.0 / 60);
    EXPECT_EQ(scene.FindObjectsOfType<EnvManager>().size(), 1u);
    EXPECT_EQ(scene.Find("Env1(Clone)") != nullptr, true) << "placed once";
}

TEST_F(EnvManagersTest, AForcedGroupOutsideTheListIsReportedAndTheLevelsOwnIsUsed) {
    Level(1);
    platform::GameObject* root = scene.CreateInactiveObject("Dressing");
    auto* env = root->AddComponent<EnvManager>();
    env->forceGroup = 5;
    env->envGroups = {{1, Template("A")}, {1, Template("B")}};
    root->SetActive(true);
    engine.Frame(1.0 / 60);
    ASSERT_NE(env->placed(), nullptr);
    EXPECT_EQ(env->placed()->name, "A(Clone)");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("_ForceGroup 5"), std::string::npos);
}

TEST_F(EnvManagersTest, EmptyListsAndMissingTemplatesDressNothingAndSayWhy) {
    Level(2);
    platform::GameObject* root = scene.CreateInactiveObject("Dressing");
    root->AddComponent<EnvManager>();
    root->AddComponent<PathManager>()->pathGroups = {{1, nullptr}};
    root->AddComponent<FogManager>()->envGroups = {{0, nullptr}};
    root->SetActive(true);
    engine.Frame(1.0 / 60);
    EXPECT_EQ(warnings.size(), 3u);
    // The two roots are the LevelManager and Dressing objects, so nothing was placed.
    EXPECT_EQ(scene.roots().size(), 2u);
}

}  // namespace
}  // namespace game
