/*
 * Checks how a level number kept in settings turns into a playable level. A typical test writes
 * the number, loads a scene built from three templates, and then compares the manager's
 * externalLevel (the number) and internalLevel (the template index) with the clone, the crowd and
 * the HUD. The number has to be stored before Load, because set-up reads it while loading. Later
 * tests move on from a loaded level, take away parts of a template, or feed in scenes that the
 * loader must refuse.
 */
#include <limits>

#include "tests/game/flow/flow_fixture.h"

namespace flowtest {
namespace {

using game::LevelManager;

// Levels count from 1 and indexes from 0, so the result is (level - 1) modulo count: level 7 of 3
// gives 6 mod 3 = 0. Level 0 of 5 must give 4, the last template, where a plain C++ remainder of
// -1 would stay negative and miss the list.
TEST(LevelNumbering, TemplateIndexCyclesThroughTheList) {
    struct Case {
        int level, count, index;
    };
    const Case cases[] = {{1, 5, 0}, {5, 5, 4}, {6, 5, 0}, {10, 5, 4}, {11, 5, 0},
                          {0, 5, 4}, {7, 3, 0}, {2, 1, 0}, {4, 3, 0},  {3, 3, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelManager::TemplateIndex(c.level, c.count), c.index) << "level " << c.level << " of " << c.count;
}

TEST_F(FlowTest, StoredLevelChoosesTheTemplateAndTheClonedLevelIsSetUp) {
    struct Case {
        std::optional<int> stored;
        int level, index;
    };
    // Zero is kept as a level number of its own and lands on the last template, index 2; a missing
    // number counts as level 1.
    const Case cases[] = {{std::nullopt, 1, 0}, {5, 5, 1}, {3, 3, 2}, {0, 0, 2}, {7, 7, 0}};
    for (const Case& c : cases) {
        settings.DeleteAll();
        writes.clear();
        if (c.stored) settings.SetInt("Level", *c.stored);
        Load(SessionScene(ThreeLevels()));
        SCOPED_TRACE(testing::Message() << "stored " << (c.stored ? *c.stored : -99));
        EXPECT_EQ(levels().externalLevel, c.level);
        EXPECT_EQ(levels().internalLevel, c.index);
        ASSERT_NE(activeLevel(), nullptr);
        // The clone is a switched-on child of the manager; the templates stay off.
        EXPECT_EQ(activeLevel()->transform()->parent(), levels().transform());
        EXPECT_TRUE(activeLevel()->activeInHierarchy());
        auto* info = activeLevel()->GetComponent<game::LevelDetailScript>();
        EXPECT_EQ(levels().currentLevelInfo.Get(), info);
        EXPECT_EQ(session().currentLevelInfo.Get(), info);
        EXPECT_EQ(info->levelName, (std::array{"Meadow", "Desert", "Glacier"}[c.index]));
        // The crowd takes the level's colour and the HUD shows the number and the finish depth.
        EXPECT_EQ(player().crowd().color, info->color);
        EXPECT_EQ(Find("Player/Crowd/MainChar")->GetComponent<game::AllyCharController>()->color, info->color);
        EXPECT_EQ(Find("UI/LevelNumber")->GetComponent<platform::Text>()->text, std::to_string(c.level));
        EXPECT_FLOAT_EQ(ui().finishLineDist, info->finishLine->transform()->position().z);
        for (int i = 1; i <= 3; ++i) EXPECT_FALSE(Find("LevelManager/Level_" + std::to_string(i))->activeSelf());
        // The single write allowed here is the test's own SetInt, made after writes was cleared;
        // set-up adds none.
        EXPECT_EQ(WritesOf("Level"), c.stored ? 1 : 0) << "set-up must not write the level without an override";
        EXPECT_EQ(session().state, game::GameState::Idle);
    }
}

TEST_F(FlowTest, OverrideIsPlayedAndStoredExceptOnIos) {
    settings.SetInt("Level", 2);
    writes.clear();
    Load(SessionScene(ThreeLevels(), {{"_OverrideLevel", true}, {"levelToOverride", 3}}));
    EXPECT_EQ(levels().externalLevel, 3);
    EXPECT_EQ(settings.GetInt("Level", 1), 3);

    platform::Application::SetPlatformOverride(platform::RuntimePlatform::IPhonePlayer);
    // The first half left 3 in settings; going back to 2 tells a level that was read from one that
    // was overridden, and clearing writes afterwards leaves only set-up's own writes to count.
    settings.SetInt("Level", 2);
    writes.clear();
    Load(SessionScene(ThreeLevels(), {{"_OverrideLevel", true}, {"levelToOverride", 3}}));
    EXPECT_EQ(levels().externalLevel, 2);
    EXPECT_FALSE(levels().overrideLevel);
    EXPECT_EQ(WritesOf("Level"), 0);
}

TEST_F(FlowTest, LevelBelowZeroPlaysLevelOneAndSaysSoOnce) {
    settings.SetInt("Level", -4);
    Load(SessionScene(ThreeLevels()));
    EXPECT_EQ(levels().externalLevel, 1);
    EXPECT_EQ(levels().internalLevel, 0);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "below 0"), 1);
    EXPECT_EQ(settings.GetInt("Level", 1), -4) << "the stored number is left for the player's next advance";
}

TEST_F(FlowTest, WhileEditingSetUpReadsAndWritesTheNumberButCreatesNoLevel) {
    platform::Application::SetPlaying(false);
    Load(SessionScene(ThreeLevels(), {{"_OverrideLevel", true}, {"levelToOverride", 2}}));
    EXPECT_EQ(levels().externalLevel, 2);
    EXPECT_EQ(settings.GetInt("Level", 1), 2);
    EXPECT_EQ(activeLevel(), nullptr);
    // Three children are the three templates; a clone would make a fourth.
    EXPECT_EQ(levels().transform()->childCount(), 3);
}

TEST_F(FlowTest, NextLevelStoresTheNumberAndWrapsAroundTheTemplates) {
    settings.SetInt("Level", 3);
    Load(SessionScene(ThreeLevels()));
    ASSERT_EQ(levels().internalLevel, 2);
    session().GoToNextLevel();
    session().GoToNextLevel();  // a second press before the reload: still one level on
    EXPECT_EQ(settings.GetInt("Level", 1), 4);
    Frame(2);  // the reload happens at the end of the frame; the new scene sets itself up next frame
    EXPECT_EQ(levels().externalLevel, 4);
    // Level 4 of 3 templates: 3 mod 3 = 0, back to the first.
    EXPECT_EQ(levels().internalLevel, 0);
    EXPECT_EQ(activeLevel()->GetComponent<game::LevelDetailScript>()->levelName, "Meadow");

    settings.SetInt("Level", 7);
    Load(SessionScene(ThreeLevels()));
    levels().GoToNextLevel();
    EXPECT_EQ(settings.GetInt("Level", 1), 8);
}

// Counting on from the highest number there is would wrap to a negative level; it stays put instead.
TEST_F(FlowTest, NextLevelAfterTheHighestNumberStaysThere) {
    constexpr int kLast = std::numeric_limits<int>::max();
    settings.SetInt("Level", kLast);
    Load(SessionScene(ThreeLevels()));
    levels().GoToNextLevel();
    EXPECT_EQ(settings.GetInt("Level", 1), kLast);
    EXPECT_EQ(levels().externalLevel, kLast);
    // Works out to index 0, since 2147483646 divides evenly by 3; the level stays playable at the
    // limit.
    EXPECT_EQ(levels().internalLevel, LevelManager::TemplateIndex(kLast, 3));
}

TEST_F(FlowTest, EndSystemStartsOnePastTheFinishLineAtItsOwnHeight) {
    Load(SessionScene(ThreeLevels()));
    glm::vec3 finish = activeLevel()->transform()->Find("FinishLine")->position();
    glm::vec3 end = activeLevel()->transform()->Find("EndSystem")->position();
    EXPECT_FLOAT_EQ(end.x, finish.x);
    // Only x and z follow the finish line; the height of -3 is EndSystem's own and must survive
    // the move.
    EXPECT_FLOAT_EQ(end.y, -3.0f);
    EXPECT_FLOAT_EQ(end.z, finish.z + 1.0f);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(FlowTest, LevelWithoutFinishLineLogsItsNameAndLeavesTheEndSystem) {
    json templates = ThreeLevels();
    // With no stored number level 1 is played, which uses template 0, so that is the one to
    // change.
    templates[0]["components"][0].erase("_FinishLine");
    Load(SessionScene(templates));
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "There is no FinishLine set to this level: " + activeLevel()->name);
    EXPECT_FLOAT_EQ(activeLevel()->transform()->Find("EndSystem")->localPosition().z, 0.0f);
}

// The position in the name counts from 1 while the list counts from 0: the third template, index
// 2, becomes Level_3_C.
TEST_F(FlowTest, RenamingNamesTemplatesByPositionAndName) {
    json templates = json::array();
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) templates.push_back(LevelTemplate(i + 1, names[i], "Blue", 100, {}));
    platform::Application::SetPlaying(false);  // authoring: no level clone among the children
    Load(SessionScene(templates, {{"_Rename", true}}));
    // The flag works as a one-shot switch: set in the scene, it reads false once the renaming is
    // done.
    EXPECT_FALSE(levels().rename);
    std::vector<std::string> got;
    for (auto& level : levels().levels) got.push_back(level->gameObject()->name);
    EXPECT_EQ(got, (std::vector<std::string>{"Level_1_A", "Level_2_B", "Level_3_C", "Level_4_D"}));
}

TEST_F(FlowTest, ContentErrorsAreReportedAtLoad) {
    std::string error;
    WriteScene("Empty", SessionScene(json::array()));
    EXPECT_FALSE(engine->LoadSceneNow("Empty", &error));
    // The message must name both the scene file and the field, so that the mistake can be found in
    // the content. The error string is reused by all three loads, and the file name shows that the
    // text belongs to the latest one.
    EXPECT_NE(error.find("Empty.json"), std::string::npos) << error;
    EXPECT_NE(error.find("_Levels"), std::string::npos) << error;

    json templates = ThreeLevels();
    templates[1].erase("components");  // a template without its description
    WriteScene("NoDetail", SessionScene(templates));
    EXPECT_FALSE(engine->LoadSceneNow("NoDetail", &error));
    EXPECT_NE(error.find("NoDetail.json"), std::string::npos) << error;
    EXPECT_NE(error.find("_Levels/1"), std::string::npos) << error;

    json scene = SessionScene(ThreeLevels());
    for (auto& object : scene["objects"])
        if (object.value("name", "") == "LevelManager")
            object["components"][0]["_Levels"][2] = nullptr;  // an empty slot
    WriteScene("EmptySlot", scene);
    EXPECT_FALSE(engine->LoadSceneNow("EmptySlot", &error));
    EXPECT_NE(error.find("EmptySlot.json"), std::string::npos) << error;
    EXPECT_NE(error.find("_Levels/2"), std::string::npos) << error;
}

}  // namespace
}  // namespace flowtest
