// Engine: the frame loop, the clock, the lifecycle lists, timed routines, delayed calls, destruction and
// scene changes. One Engine is current at a time (the app's, or a test's); game code reaches it through
// the static facades (Time, SceneManager, Destroy) rather than holding it.
//
// Frame order, per Frame(realSeconds) call:
//   1. zero or more fixed steps, as many as the accumulated game time holds (none at time scale 0);
//      each: pending Starts, FixedUpdate, systems' FixedStep (physics, then contact callbacks),
//      routines waiting for the fixed step. The clock reads the fixed time during a step.
//   2. systems' SampleInput            3. pending Starts, Update
//   4. routines waiting a frame or for seconds, delayed calls and delayed destroys that are due
//   5. systems' Animate (value animations)   6. pending Starts, LateUpdate
//   7. systems' Draw                    8. routines waiting for the end of the frame
//   9. objects destroyed this frame are removed; then a requested scene change happens (systems'
//      SceneUnloading before the old scene goes, SceneLoaded once the new one is awake).
// Systems (EngineSystem) run in each of their phases in SystemOrder, each told the frame's FrameInfo.
// Lists are never changed under a walk: components enabled during a walk join the next one; components
// disabled during a walk are skipped from then on and swept at its end.
// An idle frame allocates nothing.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/scene/lifecycle.h"
#include "platform/scene/scene.h"

namespace platform {

// The order systems run in, within every phase of the frame they take part in. One enum, so the order is
// written down in one place; systems with the same order run in the order they were added.
// Buttons: the canvas's buttons take the taps the input step has just read, before anything else sees
// the frame's input.
enum class SystemOrder : uint8_t { Input, Buttons, Physics, Tweens, Animation, Sound, Drawing, Canvas };

// What a system hook is told about the frame it runs in.
struct FrameInfo {
    long frame = 0;                  // the frame number (Engine::frameCount), the first frame is 1
    float deltaTime = 0.0f;          // scaled game time this frame adds; the step's length inside FixedStep
    float unscaledDeltaTime = 0.0f;  // the frame's real (or virtual) length
    float fixedDeltaTime = 0.0f;     // the fixed step's length
    double time = 0.0;               // game time; the fixed time inside FixedStep
    // How far game time has run past the last fixed step, in steps (0 up to 1): drawing blends the last
    // two physics states by it. 0 inside FixedStep.
    float alpha = 0.0f;
};

// An engine subsystem (input, physics, value animations, animation, sound, drawing, the screen canvas):
// the engine owns it and calls its hooks at their points in the frame, in SystemOrder.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FixedStep(const FrameInfo& /*frame*/) {}
    virtual void SampleInput(const FrameInfo& /*frame*/) {}
    virtual void Animate(const FrameInfo& /*frame*/) {}
    virtual void Draw(const FrameInfo& /*frame*/) {}
    // A scene has become the active one (its objects are awake), before the scene-loaded listeners.
    virtual void SceneLoaded(Scene& /*scene*/) {}
    // Before the active scene's objects are destroyed on a scene change or engine teardown.
    virtual void SceneUnloading(Scene& /*scene*/) {}
};

namespace detail {
size_t NextSystemTypeId();
// A small number for each system type, so the engine finds a system by an index rather than a search.
template <class T>
size_t SystemTypeId() {
    static const size_t id = NextSystemTypeId();
    return id;
}
}  // namespace detail

struct SceneData;  // a parsed scene or prefab file (scene_file.h)

// Where scenes come from: platform/scenefile provides the file-backed one (FileSceneSource).
class SceneSource {
public:
    virtual ~SceneSource() = default;
    // Reads and checks a scene by name. Safe to call off the main thread. On failure returns null and
    // sets `error` to one clear message naming the file and the JSON path of the fault.
    virtual std::shared_ptr<const SceneData> Parse(const std::string& name, std::string& error) = 0;
    // Creates the objects of a parsed scene in `scene` (main thread). Same error rule.
    virtual bool Build(const SceneData& data, Scene& scene, std::string& error) = 0;
};

// Progress of a background scene load, shared between the engine and whoever watches it. Fields are
// written on the main thread only (at frame ends), so a component can poll them.
struct AsyncLoad {
    std::string sceneName;
    float progress = 0.0f;  // 0..0.9 while reading, 1 when the scene is active
    bool isDone = false;
    bool allowSceneActivation = true;
    std::string error;  // set when the load failed
};

// What drives the frame lengths (see LoadSceneAsync for what it changes).
enum class ClockKind { Virtual, Real };

class Engine final : public Lifecycle {
public:
    Engine();
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine in charge: the newest one alive. Creating an Engine makes it current; engines may end in
    // any order, and when the current one ends the newest remaining one takes over (or none).
    static Engine& Current();
    static Engine* CurrentOrNull();

    // --- the loop ---
    void Frame(double realSeconds);

    // --- clock ---
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double frameTime() const { return time_; }
    float deltaTime() const;
    double unscaledTime() const { return unscaledTime_; }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    double fixedTime() const { return fixedTime_; }
    float fixedDeltaTime() const { return static_cast<float>(fixedDelta_); }
    float timeScale() const { return static_cast<float>(timeScale_); }
    void SetTimeScale(float scale);
    long frameCount() const { return frameCount_; }
    long fixedStepCount() const { return fixedSteps_; }
    bool inFixedStep() const { return inFixedStep_; }
    // Longest game time one frame may add (keeps a stalled desktop from running hundreds of fixed steps).
    void SetMaximumDeltaTime(double seconds) { maxDelta_ = seconds; }
    // Virtual by default (tests, headless runs); a Loop on the real clock sets Real.
    void SetClockKind(ClockKind kind) { clockKind_ = kind; }
    ClockKind clockKind() const { return clockKind_; }

    // --- scenes ---
    Scene& ActiveScene() override { return *scene_; }
    void SetSceneSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }
    SceneSource* sceneSource() const { return source_.get(); }
    // Replaces the active scene at once (start-up, tests). Returns false and leaves the current scene
    // alone when the scene cannot be read.
    bool LoadSceneNow(const std::string& name, std::string* error = nullptr);
    // Replaces the active scene at the end of this frame.
    void LoadScene(const std::string& name);
    void ReloadActiveScene() { LoadScene(scene_->name()); }
    // Reads the scene in the background; it replaces the active scene at the end of the first frame
    // after reading finished in which allowSceneActivation is set. A new background load ends the one
    // in flight (isDone, with an error saying it was replaced).
    // On the real clock, reading finishes whenever the reading thread does, and progress reads 0.1 until
    // then. On the virtual clock, reading finishes at the kVirtualLoadFrames-th frame end after the call,
    // with progress rising by equal steps on the way (the thread, where there is one, is waited for
    // there), so the scene arrives at the same frame on any machine.
    std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name);
    static constexpr int kVirtualLoadFrames = 3;
    bool sceneChangePending() const { return !pendingScene_.empty() || async_ != nullptr; }
    int AddSceneLoadedListener(std::function<void(Scene&)> listener);
    // Called with the scene name and the error message when a requested scene could not be loaded. With
    // no such listener the engine logs the failure as an error instead.
    int AddSceneFailedListener(std::function<void(const std::string&, const std::string&)> listener);
    void RemoveListener(int id);

    // --- destruction ---
    void Destroy(GameObject* object, float delaySeconds = 0.0f);
    void Destroy(Component* component, float delaySeconds = 0.0f);
    void DestroyImmediate(GameObject* object);
    // What has been asked to go away (objects and components, their handles) and goes at the end of
    // this frame: every object that IsDestroyPending, or whose ancestor is, is listed or under one listed.
    const std::vector<ObjectHandle>& pendingDestroys() const { return destroyQueue_; }

    // --- systems ---
    // Hands a system to the engine, which runs it at `order` and destroys it after the scene on teardown.
    // One system per type: a second one of the same type is refused with an error (the first stays).
    // A system added while systems run (from inside a hook) joins from the next phase on.
    template <class T>
    T& AddSystem(std::unique_ptr<T> system, SystemOrder order) {
        static_assert(std::is_base_of_v<EngineSystem, T>, "a system derives from EngineSystem");
        return static_cast<T&>(AddSystemOfType(std::move(system), order, detail::SystemTypeId<T>()));
    }
    // The system added as exactly type T, or null. Constant time.
    template <class T>
    T* System() const {
        const size_t id = detail::SystemTypeId<T>();
        return id < systemsByType_.size() ? static_cast<T*>(systemsByType_[id]) : nullptr;
    }
    // Removes and destroys the system. From inside a hook it is gone at once for System<T>() and misses
    // its later hooks, while every other system of the phase still runs; it is destroyed when the phase ends.
    void RemoveSystem(EngineSystem* system);

    // --- introspection for tests and benchmarks ---
    size_t liveCallbackCount() const;
    size_t routineCount() const;

private:
    friend class Component;
    friend class GameObject;
    friend class Scene;

    struct CallbackList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    struct Routine {
        Coroutine::Handle handle;
        ObjectHandle host;
        Component* hostPtr = nullptr;
        uint64_t id = 0;
        long suspendFrame = 0;
        uint64_t suspendPass = 0;
        bool running = false;
        bool cancelled = false;
    };
    struct DelayedCall {
        ObjectHandle target;
        Component::Method method = nullptr;
        double due = 0.0;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        ObjectHandle target;
        double due = 0.0;
    };
    struct Listener {
        int id;
        std::function<void(Scene&)> loaded;
        std::function<void(const std::string&, const std::string&)> failed;
    };

    // lifecycle, called by GameObject and Component
    void Enable(Component* c) override;
    void Disable(Component* c) override;
    void Forget(Component* c) override;
    void AddToList(UpdateList list, Component* c);
    void RemoveFromList(UpdateList list, Component* c);
    void FlushStarts();
    void Walk(UpdateList list);
    void AddToLists(Component* c);
    void RemoveFromLists(Component* c);
    void Sweep(CallbackList& list);

    // routines and delayed calls
    CoroutineId StartRoutine(Component* host, Coroutine&& routine) override;
    void StopRoutine(uint64_t id) override;
    void StopRoutines(Component* host) override;
    void Resume(size_t index);
    void RunRoutines(WaitKind kind);
    void RunDelayed();
    void Invoke(Component* target, Component::Method method, float seconds) override;
    void CancelInvoke(Component* target, Component::Method method) override;
    bool IsInvoking(const Component* target, Component::Method method) const override;

    // destruction and scenes
    void DestroyNow(GameObject* object) override;
    void DestroyNow(Component* component);
    void ProcessDestroyQueue();
    void ReserveForPlay();
    void ProcessSceneChange();
    bool SwapScene(const std::string& name, const SceneData& data, std::string& error);
    void NotifyFailed(const std::string& name, const std::string& error);
    std::vector<Listener> ListenerSnapshot() const;
    bool ListenerLive(int id) const;

    Engine* previous_ = nullptr;  // the next older and newer live engines
    Engine* next_ = nullptr;
    std::unique_ptr<Scene> scene_;
    std::shared_ptr<SceneSource> source_;
    std::string pendingScene_;
    struct AsyncState;
    std::unique_ptr<AsyncState> async_;

    double time_ = 0.0, unscaledTime_ = 0.0, fixedTime_ = 0.0, accumulator_ = 0.0;
    double timeCarry_ = 0.0, unscaledCarry_ = 0.0;  // what the running sums of frame lengths rounded away
    double delta_ = 0.0, unscaledDelta_ = 0.0, fixedDelta_ = 0.02, timeScale_ = 1.0, maxDelta_ = 1.0 / 3.0;
    long frameCount_ = 0, fixedSteps_ = 0;
    bool inFixedStep_ = false;
    ClockKind clockKind_ = ClockKind::Virtual;
    uint64_t pass_ = 0;

    CallbackList lists_[kUpdateListCount];  // by UpdateList
    std::vector<Component*> pendingStart_;
    std::vector<Routine> routines_;
    size_t deadRoutines_ = 0;
    uint64_t nextRoutineId_ = 1;
    std::vector<DelayedCall> delayed_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<ObjectHandle> destroyQueue_;
    std::vector<ObjectHandle> destroyRound_;               // the round being destroyed; kept for its capacity
    std::deque<std::vector<GameObject*>> subtreeBuffers_;  // DestroyNow's lists, one per nesting depth
    size_t destroyDepth_ = 0;
    struct SystemEntry {
        SystemOrder order;
        size_t typeId;
        std::unique_ptr<EngineSystem> system;
        bool removed = false;
    };
    EngineSystem& AddSystemOfType(std::unique_ptr<EngineSystem> system, SystemOrder order, size_t typeId);
    template <class Hook>
    void RunSystems(Hook&& hook);
    void SettleSystems();
    std::vector<SystemEntry> systems_;       // in SystemOrder, then in the order added
    std::vector<SystemEntry> systemsAdded_;  // added while systems ran; they join when the phase ends
    std::vector<EngineSystem*> systemsByType_;
    int systemPhases_ = 0;  // hooks under way (a hook may start another walk, as a scene change does)
    bool systemsRemoved_ = false;
    std::vector<Listener> listeners_;
    int nextListener_ = 1;
};

// Shorthands for game code.
inline void Destroy(GameObject* object, float delaySeconds = 0.0f) { Engine::Current().Destroy(object, delaySeconds); }
inline void Destroy(Component* component, float delaySeconds = 0.0f) {
    Engine::Current().Destroy(component, delaySeconds);
}

class SceneManager {
public:
    static void LoadScene(const std::string& name) { Engine::Current().LoadScene(name); }
    static std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name) {
        return Engine::Current().LoadSceneAsync(name);
    }
    static Scene& GetActiveScene() { return Engine::Current().ActiveScene(); }
};

}  // namespace platform
