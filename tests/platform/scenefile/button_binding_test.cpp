// A button's calls are checked when its file loads: a call to an object, component or operation that
// is not there fails the load at the call's JSON path instead of doing nothing when pressed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine_components.h"
#include "platform/reflect/register.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/button.h"

namespace platform {
namespace {

// Puts buttons' onClick lists into scene texts, loads them through the engine and checks both
// outcomes: calls that run on a press, or an exact load error. BbTarget is the callee, and its hit
// count shows how many calls arrived. The fixture registers it, adds a prefab with a valid button
// of its own and gives the source to the engine. Scene() wraps a list in a fixed set of objects,
// so the expected JSON paths stay the same from case to case.
struct BbTarget : Component {
    int hits = 0;
    void Hit() { ++hits; }
    void Reset() { hits = 0; }
    template <class V>
    void Fields(V& v) {
        // The error for an unknown operation quotes these names in this order, "(it has Hit,
        // Reset)", so a change here changes the expected messages.
        v.Action("Hit", &BbTarget::Hit);
        v.Action("Reset", &BbTarget::Reset);
    }
};

const std::string kRoot = "/virtual/buttons";

class ButtonBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineComponents();
        // SetUp runs once per test, but a static flag lasts for the whole process, so BbTarget is
        // registered a single time.
        static bool registered = false;
        if (!registered) ComponentRegistry::Register<BbTarget>("BbTarget");
        registered = true;
        // This button's own call is valid, so in the override case the failure can come only from
        // the instance's "Miss".
        source->AddText("prefabs/Panel.json", R"({"objects": [{"name": "Panel",
            "components": [{"type": "BbTarget"}, {"type": "Button", "onClick": [{"target": "Panel", "component": "BbTarget", "method": "Hit"}]}]}]})");
        engine.SetSceneSource(source);
    }

    // `onClick` is the list given to the button on "Press"; "Target" has a BbTarget, "Plain" has none.
    std::string Scene(const std::string& onClick) {
        // "Press" comes first, which puts its button at /objects/0/components/0. The list is
        // pasted in as raw JSON and must be a complete array.
        return R"({"objects": [{"name": "Press", "components": [{"type": "Button", "onClick": )" + onClick +
               R"(}]}, {"name": "Target", "components": [{"type": "BbTarget"}]}, {"name": "Plain"}]})";
    }

    Engine engine;
    std::shared_ptr<FileSceneSource> source = std::make_shared<FileSceneSource>(kRoot);
};

TEST_F(ButtonBindingTest, AGoodBindingLoadsAndRunsOnPress) {
    std::string good = Scene(R"([{"target": "Target", "component": "BbTarget", "method": "Hit"},
                                 {"target": "#t", "component": "BbTarget", "method": "Hit"}])");
    // Scene() gives "Target" no id, so one is spliced in for the "#t" call. The leading brace
    // keeps the search from matching the "target" keys in the calls.
    std::string target = R"({"name": "Target",)";
    good.replace(good.find(target), target.size(), R"({"name": "Target", "id": "t",)");
    source->AddText("scenes/Good.json", good);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Good", &error)) << error;
    // One press runs both calls, the first found by path and the second by id, hence two hits.
    ASSERT_TRUE(Button::FindByObjectName("Press")->Press());
    EXPECT_EQ(engine.ActiveScene().Find("Target")->GetComponent<BbTarget>()->hits, 2);
}

TEST_F(ButtonBindingTest, ABrokenBindingIsALoadErrorAtItsPath) {
    struct Case {
        std::string scene;
        std::string error;  // after the file name
    };
    const std::string scene = kRoot + "/scenes/Bad.json";
    const std::vector<Case> cases = {
        {Scene(R"([{"target": "Target", "component": "BbTarget", "method": "Hit"},
                   {"target": "Target", "component": "BbTarget", "method": "Hti"}])"),
         scene + R"(: /objects/0/components/0/onClick/1/method: BbTarget has no operation "Hti" (it has Hit, Reset))"},
        {Scene(R"([{"target": "Plain", "component": "BbTarget", "method": "Hit"}])"),
         scene + R"(: /objects/0/components/0/onClick/0/component: "Plain" has no BbTarget component)"},
        {Scene(R"([{"target": "Target", "component": "Nope", "method": "Hit"}])"),
         scene + R"(: /objects/0/components/0/onClick/0/component: "Target" has no Nope component)"},
        {Scene(R"([{"target": "Target", "method": "Hit"}])"),
         scene + R"(: /objects/0/components/0/onClick/0/component: "Target" has no "" component)"},
        {Scene(R"([{"target": null, "component": "BbTarget", "method": "Hit"}])"),
         scene + R"(: /objects/0/components/0/onClick/0/target: the call has no target object)"},
        // An instance's override is named where it is written, not at the prefab's button.
        {R"({"objects": [{"prefab": "Panel", "overrides": {"Button": {"onClick": [{"target": "Panel", "component": "BbTarget", "method": "Miss"}]}}}]})",
         scene +
             R"(: /objects/0/overrides/Button/onClick/0/method: BbTarget has no operation "Miss" (it has Hit, Reset))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Each case builds on the fixture's source because the last one needs the Panel prefab
        // from it.
        auto bad = std::make_shared<FileSceneSource>(*source);
        bad->AddText("scenes/Bad.json", c.scene);
        engine.SetSceneSource(bad);
        std::string error;
        EXPECT_FALSE(engine.LoadSceneNow("Bad", &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace platform
