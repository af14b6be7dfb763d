// A session with the screens: the flow fixture's scene, whose UI object becomes a canvas holding the HUD
// (score, coins with their icon, level number, progress bar and marker), the flash with two images,
// the feedback line, the four tutorial steps, the start, fail and level-complete screens, the pool of
// flying coins, the two upgrade cards on the start screen, and the trace of the run kept in memory.
#pragma once

#include <string>
#include <vector>

#include "tests/game/flow/flow_fixture.h"
#include "platform/services/trace.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace uitest {

using flowtest::json;

// Both anchors get the same point, so they span nothing of the parent and `size` alone gives the
// rectangle's extent.
inline json Rect(json anchor, json pos, json size) {
    return {{"type", "RectTransform"},
            {"anchorMin", anchor},
            {"anchorMax", anchor},
            {"anchoredPosition", pos},
            {"sizeDelta", size}};
}
// Braces decide the JSON type here: a list made up of pairs that each start with a string becomes
// an object, and other lists become arrays. So {{"type", "Canvas"}} is one object, while the extra
// pair of braces around the Text component makes an array holding one object, as "components"
// needs. Dropping a pair changes the structure and still compiles.
inline json Label(const std::string& name, const std::string& text = "") {
    return {{"name", name}, {"components", {{{"type", "Text"}, {"text", text}}}}};
}

// The UI object: UIManager and Canvas, with its screens.
inline json Screens() {
    json steps = json::array();
    // The steps start switched off, so the tests read "0000" before the first one shows. They are
    // read in child order, one digit for each step, which makes the order of this list matter.
    for (int i = 1; i <= 4; ++i) steps.push_back({{"name", "Step_" + std::to_string(i)}, {"active", false}});
    // The values that start with "UI/" are paths into the tree returned below, so renaming or
    // moving an object there means changing its path here too. The marker's range of 40 to 440
    // fits the 480 wide progress bar: it stops 40 short of either end.
    json manager = {{"type", "UIManager"},
                    {"_StartScreen", "UI/StartScreen"},
                    {"_LevelCompletePanel", "UI/LevelComplete"},
                    {"_LevelFailPanel", "UI/LevelFail"},
                    {"_ScoreTxt", "UI/Score"},
                    {"_AllyCollectFeedback", "UI/Feedback/Line"},
                    {"_WrongColorEffect", "UI/WrongColor"},
                    {"_EffectTime", 0.05},
                    {"_LevelProgressImg", "UI/Progress/Fill"},
                    {"_LevelProgressIndicator", "UI/Progress/Marker"},
                    {"_ProgressIndicatorExtent", {{"min", 40}, {"max", 440}}},
                    {"_CurrentLevelInProgress", "UI/LevelNumber"},
                    {"_CoinsImg", "UI/CoinIcon"},
                    {"_CoinsTxt", "UI/Coins"},
                    {"_SlideTutScreenParent", "UI/Tutorial"},
                    {"_TotalEndScore", "UI/LevelComplete/Total"},
                    {"_LevelNumberText", "UI/LevelComplete/Title"},
                    {"_LevelScoreTxt", "UI/LevelComplete/Score"},
                    {"_MultiplierTxt", "UI/LevelComplete/Factor"},
                    {"_CoinImgInLevelComplete", "UI/LevelComplete/Coin"},
                    {"_CoinAnimObj", "UI/Templates/Coin"},
                    {"_CoinAnimateTime", 0.5}};
    // One value serves both images of the flash, so A and B start with the same colour.
    json flashImage = {{"type", "Image"}, {"color", "#FF000099"}};
    // No base prices are given here. A test that needs certain prices finds this component by its
    // type and adds them before loading, as `LoadWith` does in the upgrade tests.
    json upgrades = {{"type", "IncrementalSystem"},
                     {"_SpeedBtn", "UI/StartScreen/SpeedCard"},
                     {"_MultiplierBtn", "UI/StartScreen/RewardCard"},
                     {"_IncrementedSpeedText", "UI/StartScreen/SpeedCard/Level"},
                     {"_SpeedCoinRequiredText", "UI/StartScreen/SpeedCard/Price"},
                     {"_IncrementedMultiplierText", "UI/StartScreen/RewardCard/Level"},
                     {"_MultiplierCoinRequiredText", "UI/StartScreen/RewardCard/Price"}};
    // An upgrade card: its own button, a second one inside it, its labels.
    auto card = [](const std::string& name, const std::string& buy) {
        // The same button goes on the card and on its "Buy" child, so pressing either calls the
        // same purchase method. Both have to be switched on and off together, which the upgrade
        // tests read as "11" or "00".
        json press = {{"type", "Button"},
                      {"onClick", {{{"target", "UI"}, {"component", "IncrementalSystem"}, {"method", buy}}}}};
        // The type is spelled out because a lambda cannot deduce its return type from a bare
        // braced list.
        return json{{"name", name},
                    {"components", {press}},
                    {"children", {Label("Level"), Label("Price"), {{"name", "Buy"}, {"components", {press}}}}}};
    };
    // The buttons find their methods through the target "UI" and a component name, so the manager
    // and the upgrades must stay on this root object. The coin template sits under a switched-off
    // parent, while the pool that copies it is a separate, active child. The template's path
    // appears twice, in the manager's `_CoinAnimObj` and in the pool's `prefab`, and the two must
    // agree.
    return {{"name", "UI"},
            {"components", {manager, {{"type", "Canvas"}}, {{"type", "GUIManager"}}, upgrades}},
            {"children",
             {{{"name", "StartScreen"},
               {"components",
                {{{"type", "Button"},
                  {"onClick", {{{"target", "UI"}, {"component", "UIManager"}, {"method", "StartLevel"}}}}}}},
               {"children", {card("SpeedCard", "IncrementSpeed"), card("RewardCard", "IncrementMultiplier")}}},
              {{"name", "LevelComplete"},
               {"active", false},
               {"children",
                {Label("Title"),
                 {{"name", "Factor"}, {"components", {{{"type", "Text"}, {"color", "#FFFFFF00"}}}}},
                 Label("Score"),
                 Label("Total"),
                 {{"name", "Coin"}, {"components", {Rect({0.5, 0.5}, {0, -100}, {100, 100})}}}}}},
              {{"name", "LevelFail"},
               {"active", false},
               {"children",
                {{{"name", "RetryButton"},
                  {"components",
                   {{{"type", "Button"},
                     {"onClick", {{{"target", "UI"}, {"component", "UIManager"}, {"method", "OnLevelRetry"}}}}}}}}}}},
              Label("LevelNumber"),
              Label("Score", "0"),
              Label("Coins", "?"),
              {{"name", "CoinIcon"}, {"components", {Rect({1, 1}, {-100, -100}, {80, 80})}}},
              {{"name", "Progress"},
               {"components", {Rect({0.5, 1}, {0, -200}, {480, 24})}},
               {"children",
                {{{"name", "Fill"}, {"components", {{{"type", "Image"}, {"imageType", "Filled"}, {"fillAmount", 0}}}}},
                 {{"name", "Marker"}, {"components", {Rect({0, 0.5}, {0, 0}, {40, 40})}}}}}},
              {{"name", "WrongColor"},
               {"active", false},
               {"children",
                {{{"name", "A"}, {"components", {flashImage}}}, {{"name", "B"}, {"components", {flashImage}}}}}},
              {{"name", "Feedback"},
               {"active", false},
               {"components", {{{"type", "PopOnEnable"}}}},
               {"children", {Label("Line")}}},
              {{"name", "Tutorial"}, {"children", steps}},
              {{"name", "Templates"},
               {"active", false},
               {"children", {{{"name", "Coin"}, {"components", {Rect({0, 0}, {0, 0}, {60, 60})}}}}}},
              {{"name", "UIPool"},
               {"components",
                {{{"type", "ObjectPool"},
                  {"poolName", "UIPool"},
                  {"items", {{{"prefab", "UI/Templates/Coin"}, {"preload", 4}}}}}}}}}}};
}

class UITest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        flowtest::FlowTest::SetUp();
        // The sink is shared by the whole process and captures this fixture, so it must not
        // outlive the test. It goes in after the base set-up, so lines written during that step
        // are not kept.
        platform::Trace::SetSink([this](const platform::Trace::Line& l) { trace.push_back(l); });
    }
    void TearDown() override {
        // The sink is taken out before the base tears down, so nothing written during the teardown
        // reaches `trace`.
        platform::Trace::SetSink(nullptr);
        flowtest::FlowTest::TearDown();
    }

    // The session scene with these screens in place of the flow fixture's UI object.
    static json SceneWith(const json& templates, const json& ui = Screens(), const json& extra = json::array()) {
        // The screens replace the object named "UI" at its own place in the list, and the extra
        // objects follow at the end. The scene holds copies, so a test may alter its own
        // `Screens()` value first and pass that in.
        json scene = flowtest::SessionScene(templates);
        for (auto& o : scene["objects"])
            if (o["name"] == "UI") o = ui;
        for (auto& e : extra) scene["objects"].push_back(e);
        return scene;
    }
    // One level whose finish line lies at depth `finishZ`.
    static json OneLevel(float finishZ = 300) {
        return json::array({flowtest::LevelTemplate(1, "Test", "Blue", finishZ, {})});
    }

    // The path must name an object that carries a Text component, since the result is used without
    // a check.
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<platform::Text>()->text; }
    platform::UIImage* ImageAt(const std::string& path) { return Find(path)->GetComponent<platform::UIImage>(); }
    platform::RectTransform* RectAt(const std::string& path) {
        return Find(path)->GetComponent<platform::RectTransform>();
    }
    // Gives copies of the matching lines in the order they were written, so lines traced later do
    // not change the result. It is empty when no line matches, and a line without "ev" matches
    // only the empty name.
    std::vector<nlohmann::ordered_json> Events(const std::string& ev) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& line : trace)
            if (line.value("ev", "") == ev) out.push_back(line);
        return out;
    }
    // The `panel` events, as "name:on" or "name:off".
    std::vector<std::string> Panels() const {
        std::vector<std::string> out;
        // An event without an "on" value counts as off. One with the name "P" and on true becomes
        // "P:on".
        for (auto& e : Events("panel")) out.push_back(e.value("name", "") + (e.value("on", false) ? ":on" : ":off"));
        return out;
    }

    // Filled from the end of `SetUp` on. Loading another scene does not empty it, so a test that
    // loads twice sees the lines of both loads.
    std::vector<nlohmann::ordered_json> trace;
};

}  // namespace uitest
