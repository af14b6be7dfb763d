// Scene changes by name: at the end of the frame, reloads of the active scene, failures that keep the
// current scene, and background loads with their progress.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/reflect/register.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives an engine through scene changes and checks which scene is active, the order of lifecycle
// calls and what the loaded and failed listeners heard. The fixture serves small JSON scenes from
// memory; LoadProbe writes its calls to this shared log, which tests clear after their setup load
// so that it covers just the frame that follows. LoadSceneNow acts within the call, LoadScene and
// ReloadActiveScene wait for the end of a frame, and LoadSceneAsync returns a handle to poll while
// frames run. Wrapping sources slow or block the reading, to compare the virtual clock with the
// real one.
std::vector<std::string> events;

// Names its lifecycle calls after its object, so one log shows how two scenes hand over.
struct LoadProbe : Component {
    int value = 0;
    template <class V>
    void Fields(V& v) {
        v.Field("value", value);
    }
    void Awake() override { events.push_back("Awake " + name()); }
    void OnDisable() override { events.push_back("OnDisable " + name()); }
    void OnDestroy() override { events.push_back("OnDestroy " + name()); }
    void LateUpdate() override { events.push_back("LateUpdate " + name()); }
};

// Asks for a scene change from Update, the way a game button does.
struct Switcher : Component {
    std::string target;
    template <class V>
    void Fields(V& v) {
        v.Field("target", target);
    }
    void Update() override {
        // The scene, with this component in it, lives until the end of the frame, so target can
        // still be cleared after the call.
        if (!target.empty()) SceneManager::LoadScene(target);
        target.clear();
    }
};

class SceneLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            ComponentRegistry::Register<LoadProbe>("LoadProbe");
            ComponentRegistry::Register<Switcher>("Switcher");
            registered = true;
        }
        events.clear();
        source->AddText("scenes/First.json", R"({"objects": [
            {"name": "Old", "components": [{"type": "LoadProbe", "value": 1}]},
            {"name": "Button", "components": [{"type": "Switcher", "target": "Second"}]}]})");
        source->AddText("scenes/Second.json",
                        R"({"objects": [{"name": "New", "components": [{"type": "LoadProbe", "value": 2}]}]})");
        source->AddText("scenes/Third.json", R"({"objects": [{"name": "Later"}]})");
        source->AddText("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
        engine.SetSceneSource(source);
        engine.AddSceneLoadedListener([this](Scene& s) { loaded.push_back(s.name()); });
        failedListener =
            engine.AddSceneFailedListener([this](const std::string& name, const std::string&) { failed.push_back(name); });
    }

    void Frame() { engine.Frame(1.0 / 60.0); }

    Engine engine;
    std::shared_ptr<FileSceneSource> source = std::make_shared<FileSceneSource>("/virtual/content");
    std::vector<std::string> loaded, failed;
    int failedListener = -1;
};

TEST_F(SceneLoadTest, LoadByNameFinishesTheFrameInTheOldSceneThenSwaps) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    events.clear();
    Frame();  // the switcher asks during Update
    EXPECT_EQ(engine.ActiveScene().name(), "Second");
    // The old scene finished its frame, went away, and only then did the new one wake.
    EXPECT_THAT(events, ElementsAre("LateUpdate Old", "OnDisable Old", "OnDestroy Old", "Awake New"));
    EXPECT_THAT(loaded, ElementsAre("First", "Second"));
    EXPECT_EQ(engine.ActiveScene().Find("Old"), nullptr);
}

TEST_F(SceneLoadTest, SystemsSeeTheOldSceneGoAndTheNewOneArriveAwake) {
    // Systems hear of the change on both sides of the object callbacks: unloading while the old
    // objects are still enabled, loaded once the new ones are awake.
    struct Watcher : EngineSystem {
        void SceneUnloading(Scene& scene) override { events.push_back("system unloading " + scene.name()); }
        void SceneLoaded(Scene& scene) override { events.push_back("system loaded " + scene.name()); }
    };
    engine.AddSystem(std::make_unique<Watcher>(), SystemOrder::Physics);
    engine.AddSceneLoadedListener([](Scene& scene) { events.push_back("listener " + scene.name()); });
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    events.clear();
    Frame();
    EXPECT_THAT(events, ElementsAre("LateUpdate Old", "system unloading First", "OnDisable Old", "OnDestroy Old",
                                    "Awake New", "system loaded Second", "listener Second"));
    engine.LoadScene("Broken");  // a scene that cannot be built leaves the systems alone
    events.clear();
    Frame();
    // No "system unloading" entry: the old scene must not be told to go until its replacement is
    // built, or a failed build would leave nothing to run.
    EXPECT_THAT(events, ElementsAre("LateUpdate New"));
}

TEST_F(SceneLoadTest, ReloadGivesFreshObjectsAndOldRefsReadNull) {
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    Ref<GameObject> before(engine.ActiveScene().Find("New"));
    before->GetComponent<LoadProbe>()->value = 99;  // run-time change the reload must discard
    engine.ReloadActiveScene();
    EXPECT_TRUE(before) << "the swap waits for the end of the frame";
    Frame();
    EXPECT_FALSE(before);
    GameObject* after = engine.ActiveScene().Find("New");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetComponent<LoadProbe>()->value, 2);
    EXPECT_THAT(loaded, ElementsAre("Second", "Second"));
}

TEST_F(SceneLoadTest, AFailedLoadKeepsTheCurrentSceneAndSaysWhy) {
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    struct Case {
        const char* name;
        const char* inMessage;
    };
    for (const Case& c :
         {Case{"Missing", "Missing.json"}, Case{"Broken", "/objects/0/components/0"}, Case{"../escape", "escape"}}) {
        SCOPED_TRACE(c.name);
        failed.clear();
        std::string error;
        EXPECT_FALSE(engine.LoadSceneNow(c.name, &error));
        EXPECT_THAT(error, HasSubstr(c.inMessage));

        // The listener reports it (the app ends the run with the message): the log stays quiet, so the
        // fault is read once.
        LogCapture log;
        engine.LoadScene(c.name);
        Frame();
        EXPECT_THAT(failed, ElementsAre(c.name));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(engine.ActiveScene().name(), "Second");
        EXPECT_NE(engine.ActiveScene().Find("New"), nullptr);
    }
    // With nobody listening, the log says why.
    engine.RemoveListener(failedListener);
    LogCapture log;
    engine.LoadScene("Broken");
    Frame();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    EXPECT_THAT(log.Entries()[0].message, HasSubstr("/objects/0/components/0"));
    EXPECT_EQ(engine.ActiveScene().name(), "Second");
}

// Runs frames until `done` or a generous real-time limit, since reading happens on another thread.
template <class Pred>
bool FramesUntil(Engine& engine, Pred done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is asked before the time limit, so one that already holds runs no frame, and
    // one met by the last frame still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(SceneLoadTest, BackgroundLoadReportsProgressAndWaitsForActivation) {
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    auto load = engine.LoadSceneAsync("Third");
    load->allowSceneActivation = false;
    EXPECT_FALSE(load->isDone);
    ASSERT_TRUE(FramesUntil(engine, [&] { return load->progress >= 0.9f; }));
    for (int i = 0; i < 5; ++i) Frame();
    // Read and waiting: the old scene still runs and progress holds just short of done.
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(engine.ActiveScene().name(), "Second");

    load->allowSceneActivation = true;
    Frame();
    EXPECT_TRUE(load->isDone);
    EXPECT_FLOAT_EQ(load->progress, 1.0f);
    EXPECT_TRUE(load->error.empty());
    EXPECT_EQ(engine.ActiveScene().name(), "Third");
}

TEST_F(SceneLoadTest, BackgroundLoadOfABadFileEndsWithItsError) {
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    LogCapture log;
    auto load = engine.LoadSceneAsync("Broken");
    ASSERT_TRUE(FramesUntil(engine, [&] { return load->isDone; }));
    EXPECT_THAT(load->error, HasSubstr("Broken.json"));
    EXPECT_THAT(failed, ElementsAre("Broken"));
    EXPECT_EQ(engine.ActiveScene().name(), "Second");
    EXPECT_FALSE(engine.sceneChangePending());
}

TEST_F(SceneLoadTest, ASecondBackgroundLoadEndsTheFirst) {
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    auto first = engine.LoadSceneAsync("First");
    auto second = engine.LoadSceneAsync("Third");
    EXPECT_TRUE(first->isDone);
    EXPECT_THAT(first->error, HasSubstr("Third"));
    ASSERT_TRUE(FramesUntil(engine, [&] { return second->isDone; }));
    EXPECT_TRUE(second->error.empty());
    EXPECT_EQ(engine.ActiveScene().name(), "Third");
}

// Reads through another source after a pause, as a slow machine (or a busy one) would.
struct SlowSource : SceneSource {
    std::shared_ptr<SceneSource> inner;
    std::chrono::milliseconds pause{0};
    std::shared_ptr<const SceneData> Parse(const std::string& name, std::string& error) override {
        std::this_thread::sleep_for(pause);
        return inner->Parse(name, error);
    }
    bool Build(const SceneData& data, Scene& scene, std::string& error) override {
        return inner->Build(data, scene, error);
    }
};

TEST_F(SceneLoadTest, OnTheVirtualClockABackgroundLoadArrivesAtTheSameFrameOnAnyMachine) {
    // Frame by frame: the progress at the frame's end and the active scene, from a load asked for during
    // the first frame's Update. A fast and a slow reading give the same account.
    auto account = [this](std::chrono::milliseconds pause) {
        auto slow = std::make_shared<SlowSource>();
        slow->inner = source;
        slow->pause = pause;
        Engine fresh;
        fresh.SetSceneSource(slow);
        EXPECT_EQ(fresh.clockKind(), ClockKind::Virtual);
        EXPECT_TRUE(fresh.LoadSceneNow("Second"));
        struct Starter : Component {
            std::shared_ptr<AsyncLoad>* load = nullptr;
            void Update() override {
                if (!*load) *load = SceneManager::LoadSceneAsync("Third");
            }
        };
        std::shared_ptr<AsyncLoad> load;
        fresh.ActiveScene().CreateObject("Starter")->AddComponent<Starter>()->load = &load;
        std::vector<std::string> frames;
        for (int i = 0; i < 5; ++i) {
            fresh.Frame(1.0 / 60);
            frames.push_back(
                fmt::format("{} {:.1f} {}", fresh.frameCount(), load->progress, fresh.ActiveScene().name()));
        }
        return frames;
    };
    const std::vector<std::string> expected = {"1 0.3 Second", "2 0.6 Second", "3 1.0 Third", "4 1.0 Third",
                                               "5 1.0 Third"};
    EXPECT_EQ(account(std::chrono::milliseconds(0)), expected);
    EXPECT_EQ(account(std::chrono::milliseconds(80)), expected);
}

TEST_F(SceneLoadTest, OnTheRealClockABackgroundLoadDoesNotHoldFramesUp) {
    // The reading waits for a gate the test opens; frames run on meanwhile.
    struct GatedSource : SceneSource {
        std::shared_ptr<SceneSource> inner;
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::shared_ptr<const SceneData> Parse(const std::string& name, std::string& error) override {
            opened.wait();
            return inner->Parse(name, error);
        }
        bool Build(const SceneData& data, Scene& scene, std::string& error) override {
            return inner->Build(data, scene, error);
        }
    };
    auto gated = std::make_shared<GatedSource>();
    gated->inner = source;
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    engine.SetSceneSource(gated);
    engine.SetClockKind(ClockKind::Real);
    auto load = engine.LoadSceneAsync("Third");
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(load->isDone);
    EXPECT_FLOAT_EQ(load->progress, 0.1f);
    EXPECT_EQ(engine.ActiveScene().name(), "Second");
    gated->gate.set_value();
    ASSERT_TRUE(FramesUntil(engine, [&] { return load->isDone; }));
    EXPECT_EQ(engine.ActiveScene().name(), "Third");
}

TEST_F(SceneLoadTest, ListenersMayStartTheNextLoadOrRemoveThemselves) {
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    // A failed background load falls back to another one, from inside the failure listener.
    std::shared_ptr<AsyncLoad> fallback;
    int fallbackId = engine.AddSceneFailedListener([&](const std::string&, const std::string&) {
        if (!fallback) fallback = engine.LoadSceneAsync("Third");
    });
    auto broken = engine.LoadSceneAsync("Broken");
    ASSERT_TRUE(FramesUntil(engine, [&] { return fallback && fallback->isDone; }));
    EXPECT_THAT(broken->error, HasSubstr("unknown component type"));  // its own reason, kept
    EXPECT_TRUE(fallback->error.empty()) << fallback->error;
    EXPECT_EQ(engine.ActiveScene().name(), "Third");
    engine.RemoveListener(fallbackId);

    // A one-shot listener removes itself; the listener after it is still told.
    int once = 0, after = 0, onceId = 0;
    onceId = engine.AddSceneLoadedListener([&](Scene&) {
        ++once;
        engine.RemoveListener(onceId);
    });
    engine.AddSceneLoadedListener([&](Scene&) { ++after; });
    engine.LoadScene("Second");
    Frame();
    engine.LoadScene("Third");
    Frame();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(after, 2);
}

}  // namespace
}  // namespace platform
