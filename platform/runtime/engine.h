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
//   9. objects destroyed this frame are removed; then a requested scene change happens.
// Lists are never changed under a walk: components enabled during a walk join the next one; components
// disabled during a walk are skipped from then on and swept at its end.
// An idle frame allocates nothing.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/scene/lifecycle.h"
#include "platform/scene/scene.h"

namespace platform {

// Hooks for the engine's own subsystems (physics, input, tweens, rendering), called in frame order.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FixedStep() {}
    virtual void SampleInput() {}
    virtual void Animate(float /*deltaTime*/) {}
    virtual void Draw() {}
    // Before the active scene's objects are destroyed on a scene change or engine teardown.
    virtual void SceneUnloading(Scene& /*scene*/) {}
};

struct SceneData;  // a parsed scene or prefab file (scene_file.h)

// Where scenes come from: scene_file.cpp provides the file-backed one.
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

    // --- scenes ---
    Scene& activeScene() { return *scene_; }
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
    std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name);
    bool sceneChangePending() const { return !pendingScene_.empty() || async_ != nullptr; }
    int AddSceneLoadedListener(std::function<void(Scene&)> listener);
    // Called with the scene name and the error message when a requested scene could not be loaded.
    int AddSceneFailedListener(std::function<void(const std::string&, const std::string&)> listener);
    void RemoveListener(int id);

    // --- destruction ---
    void Destroy(GameObject* object, float delaySeconds = 0.0f);
    void Destroy(Component* component, float delaySeconds = 0.0f);
    void DestroyImmediate(GameObject* object);

    // --- systems ---
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // Adds a system the engine owns and destroys with itself (after the scene is gone).
    template <class T>
    T& AdoptSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        AddSystem(&ref);
        owned_.push_back(std::move(system));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        for (EngineSystem* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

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
    void AddToList(int list, Component* c);
    void RemoveFromList(int list, Component* c);
    void FlushStarts();
    void Walk(int list);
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
    uint64_t pass_ = 0;

    CallbackList lists_[3];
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
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<EngineSystem>> owned_;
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
    static Scene& GetActiveScene() { return Engine::Current().activeScene(); }
};

}  // namespace platform
