// Contents:
//   1. Clock rounding, system type ids, routine errors
//   2. Construction, teardown, the current engine and time
//   3. The frame
//   4. Lifecycle lists
//   5. Timed routines
//   6. Delayed calls and destruction
//   7. Systems and scenes: systems, scene listeners, loading now, at the frame's end and in the background

#include "platform/runtime/engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/task.h"

namespace platform {

// ---------------------------------------------------------------------------------------------------
// Clock rounding, system type ids, routine errors

namespace {
// Game time is summed from frame lengths; allow for the rounding of that sum when a wait or a fixed
// step comes due exactly on a frame boundary.
constexpr double kTimeEpsilon = 1e-9;

// Delays mostly start out as floats, and 0.1f is 0.100000001...: taken at face value, a wait of "a tenth
// of a second" would miss the frame at exactly 0.1 s and end one frame late. Shortening every delay by
// one float rounding step keeps the frame it names; on a real clock it ends a ten-millionth of the
// delay early at most.
double Shortened(double seconds) { return seconds * (1.0 - std::numeric_limits<float>::epsilon()); }

// Compensated (Kahan) summation: the clock adds hundreds of thousands of frame lengths in a long run,
// and a plain sum drifts far enough to miss a fixed step that falls exactly on a frame boundary.
void AddTo(double& sum, double& carry, double value) {
    double y = value - carry;
    double t = sum + y;
    carry = (t - sum) - y;
    sum = t;
}
}  // namespace

namespace detail {
double WaitEnd(double seconds) { return Engine::Current().time() + Shortened(seconds); }

size_t NextSystemTypeId() {
    static std::atomic<size_t> next{0};
    return next++;
}
}  // namespace detail

void Coroutine::promise_type::unhandled_exception() noexcept {
    Log::Error("A timed routine threw an exception; the routine ends there");
}

// ---------------------------------------------------------------------------------------------------
// Construction, teardown, the current engine and time

struct Engine::AsyncState {
    std::shared_ptr<AsyncLoad> load;
    BackgroundTask task;
    std::shared_ptr<const SceneData> data;
    std::string error;
    int frameEnds = 0;  // frame ends seen since the load began
};

namespace {
constexpr std::size_t kPlayObjectBytes = 1024 * 1024;
constexpr uint32_t kPlayObjects = 8192;
}  // namespace

Engine::Engine() : previous_(CurrentOrNull()), scene_(std::make_unique<Scene>("Untitled")) {
    detail::ReserveRoutineFrames();
    if (previous_) previous_->next_ = this;
    SetCurrent(this);
}

// Live engines form a chain, oldest to newest, and the newest is current. An engine may end in any order
// (a test's engine replaced by the next one is made before the old one goes): it leaves the chain wherever
// it is, so Current() never reads null while an engine lives, and never points at one that has ended.
Engine::~Engine() {
    // The teardown runs as the current engine, so the scene's components report to this one even when a
    // newer engine is in charge.
    Lifecycle* outer = Lifecycle::Current();
    SetCurrent(this);
    if (async_) async_->task.Wait();
    RunSystems([this](EngineSystem& s) { s.SceneUnloading(*scene_); });
    scene_->Clear();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Last in the order first (the canvas and drawing before physics and input), each still able to find
    // the ones before it.
    SettleSystems();
    while (!systems_.empty()) {
        systemsByType_[systems_.back().typeId] = nullptr;
        systems_.pop_back();
    }
    if (previous_) previous_->next_ = next_;
    if (next_) next_->previous_ = previous_;
    SetCurrent(outer == this ? previous_ : outer);
}

// The engine is the only lifecycle there is, so the current lifecycle is the current engine.
Engine& Engine::Current() { return static_cast<Engine&>(Lifecycle::Required()); }

Engine* Engine::CurrentOrNull() { return static_cast<Engine*>(Lifecycle::Current()); }

float Engine::deltaTime() const { return static_cast<float>(inFixedStep_ ? fixedDelta_ : delta_); }

void Engine::SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0 : scale; }

// ---------------------------------------------------------------------------------------------------
// The frame

void Engine::Frame(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    unscaledDelta_ = realSeconds;
    AddTo(unscaledTime_, unscaledCarry_, realSeconds);
    ++frameCount_;
    delta_ = std::min(realSeconds, maxDelta_) * timeScale_;
    AddTo(time_, timeCarry_, delta_);

    FrameInfo info;
    info.frame = frameCount_;
    info.unscaledDeltaTime = static_cast<float>(unscaledDelta_);
    info.fixedDeltaTime = static_cast<float>(fixedDelta_);
    info.deltaTime = info.fixedDeltaTime;

    // 1. fixed steps: as many as the game time now holds. The step time is a product, not a sum, so it
    // cannot drift either.
    while (static_cast<double>(fixedSteps_ + 1) * fixedDelta_ <= time_ + kTimeEpsilon) {
        ++fixedSteps_;
        fixedTime_ = static_cast<double>(fixedSteps_) * fixedDelta_;
        inFixedStep_ = true;
        FlushStarts();
        Walk(UpdateList::Fixed);
        info.time = fixedTime_;
        RunSystems([&info](EngineSystem& s) { s.FixedStep(info); });
        RunRoutines(WaitKind::FixedUpdate);
        inFixedStep_ = false;
    }
    info.deltaTime = static_cast<float>(delta_);
    info.time = time_;
    info.alpha = static_cast<float>(std::clamp((time_ - fixedTime_) / fixedDelta_, 0.0, 1.0));
    // 2.-3. input, Update
    RunSystems([&info](EngineSystem& s) { s.SampleInput(info); });
    FlushStarts();
    Walk(UpdateList::Update);
    // 4. routines and delayed calls
    RunRoutines(WaitKind::NextFrame);
    RunDelayed();
    // 5.-6. value animations, LateUpdate
    RunSystems([&info](EngineSystem& s) { s.Animate(info); });
    FlushStarts();
    Walk(UpdateList::Late);
    // 7.-8. draw, end of frame
    RunSystems([&info](EngineSystem& s) { s.Draw(info); });
    RunRoutines(WaitKind::EndOfFrame);
    // 9. removals, then a scene change
    ProcessDestroyQueue();
    ProcessSceneChange();
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle lists

void Engine::Enable(Component* c) {
    c->live_ = true;
    AddToLists(c);
    if (!c->started_ && c->startSlot_ < 0) {
        c->startSlot_ = static_cast<int>(pendingStart_.size());
        pendingStart_.push_back(c);
    }
    c->OnEnable();
}

void Engine::Disable(Component* c) {
    c->live_ = false;
    RemoveFromLists(c);
    c->OnDisable();
    if (c->coroutines_ > 0) StopRoutines(c);
}

void Engine::Forget(Component* c) {
    RemoveFromLists(c);
    if (c->startSlot_ >= 0) {
        pendingStart_[static_cast<size_t>(c->startSlot_)] = nullptr;
        c->startSlot_ = -1;
    }
    if (c->coroutines_ > 0) StopRoutines(c);
}

namespace {
constexpr UpdateList kUpdateLists[] = {UpdateList::Fixed, UpdateList::Update, UpdateList::Late};
constexpr size_t Index(UpdateList list) { return static_cast<size_t>(list); }
// A type's unused-callback bits are read with the list's index.
static_assert(static_cast<unsigned>(ComponentType::Callback::FixedUpdate) == 1u << Index(UpdateList::Fixed));
static_assert(static_cast<unsigned>(ComponentType::Callback::Update) == 1u << Index(UpdateList::Update));
static_assert(static_cast<unsigned>(ComponentType::Callback::LateUpdate) == 1u << Index(UpdateList::Late));
}  // namespace

void Engine::AddToLists(Component* c) {
    for (UpdateList list : kUpdateLists) AddToList(list, c);
}

void Engine::RemoveFromLists(Component* c) {
    for (UpdateList list : kUpdateLists) RemoveFromList(list, c);
}

void Engine::AddToList(UpdateList list, Component* c) {
    const size_t i = Index(list);
    if (c->listSlot_[i] >= 0) return;
    if (c->type_ && (c->type_->unusedCallbacks & (1u << i))) return;
    auto& items = lists_[i].items;
    c->listSlot_[i] = static_cast<int>(items.size());
    items.push_back(c);
}

void Engine::RemoveFromList(UpdateList list, Component* c) {
    const size_t i = Index(list);
    int slot = c->listSlot_[i];
    if (slot < 0) return;
    lists_[i].items[static_cast<size_t>(slot)] = nullptr;
    lists_[i].holes++;
    c->listSlot_[i] = -1;
}

void Engine::FlushStarts() {
    // Starts may enable more components; those join this same flush.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        pendingStart_[i] = nullptr;
        c->startSlot_ = -1;
        if (c->live_ && !c->started_ && !c->IsDestroyPending()) {
            c->started_ = true;
            c->Start();
        }
    }
    pendingStart_.clear();
}

void Engine::Walk(UpdateList list) {
    auto& items = lists_[Index(list)].items;
    const size_t n = items.size();  // those added during the walk wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (!c || !c->started_) continue;
        switch (list) {
            case UpdateList::Fixed:
                c->FixedUpdate();
                break;
            case UpdateList::Update:
                c->Update();
                break;
            case UpdateList::Late:
                c->LateUpdate();
                break;
        }
    }
    Sweep(lists_[Index(list)]);
}

void Engine::Sweep(CallbackList& list) {
    if (list.holes == 0) return;
    size_t out = 0;
    int index = static_cast<int>(&list - lists_);
    for (Component* c : list.items) {
        if (!c) continue;
        c->listSlot_[index] = static_cast<int>(out);
        list.items[out++] = c;
    }
    list.items.resize(out);
    list.holes = 0;
}

size_t Engine::liveCallbackCount() const {
    size_t n = 0;
    for (auto& l : lists_) n += l.items.size() - l.holes;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Timed routines

CoroutineId Engine::StartRoutine(Component* host, Coroutine&& routine) {
    Coroutine::Handle h = routine.Release();
    if (!h) return {};
    Routine r;
    r.handle = h;
    r.host = host->handle();
    r.hostPtr = host;
    r.id = nextRoutineId_++;
    routines_.push_back(r);
    host->coroutines_++;
    uint64_t id = r.id;
    Resume(routines_.size() - 1);
    return CoroutineId{id};
}

void Engine::Resume(size_t index) {
    Coroutine::Handle h = routines_[index].handle;
    routines_[index].running = true;
    h.promise().wait = WaitKind::None;
    h.resume();
    Routine& r = routines_[index];  // the routine may have started others: fetch again
    r.running = false;
    if (h.done() || r.cancelled) {
        h.destroy();
        r.handle = {};
        ++deadRoutines_;
        if (auto* host = static_cast<Component*>(ObjectTable::Resolve(r.host))) host->coroutines_--;
        return;
    }
    r.suspendFrame = frameCount_;
    r.suspendPass = pass_;
}

void Engine::RunRoutines(WaitKind kind) {
    ++pass_;
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        Routine& r = routines_[i];
        if (!r.handle || r.cancelled || r.running) continue;
        const auto& p = r.handle.promise();
        bool due = false;
        switch (kind) {
            case WaitKind::NextFrame:
                due = (p.wait == WaitKind::NextFrame && r.suspendFrame < frameCount_) ||
                      (p.wait == WaitKind::Seconds && time_ + kTimeEpsilon >= p.until);
                break;
            case WaitKind::FixedUpdate:
            case WaitKind::EndOfFrame:
                due = p.wait == kind && r.suspendPass != pass_;
                break;
            default:
                break;
        }
        if (due) Resume(i);
    }
    if (deadRoutines_ > 0) {
        std::erase_if(routines_, [](const Routine& r) { return !r.handle; });
        deadRoutines_ = 0;
    }
}

void Engine::StopRoutine(uint64_t id) {
    for (auto& r : routines_) {
        if (r.id != id || !r.handle) continue;
        if (r.running) {
            r.cancelled = true;
        } else {
            r.handle.destroy();
            r.handle = {};
            ++deadRoutines_;
            if (auto* host = static_cast<Component*>(ObjectTable::Resolve(r.host))) host->coroutines_--;
        }
        return;
    }
}

void Engine::StopRoutines(Component* host) {
    for (auto& r : routines_) {
        if (!r.handle || r.hostPtr != host || r.host != host->handle() || r.cancelled) continue;
        if (r.running) {
            r.cancelled = true;  // freed as soon as its current step returns
        } else {
            r.handle.destroy();
            r.handle = {};
            ++deadRoutines_;
            host->coroutines_--;
        }
    }
}

size_t Engine::routineCount() const {
    size_t n = 0;
    for (auto& r : routines_)
        if (r.handle && !r.cancelled) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Delayed calls and destruction

void Engine::Invoke(Component* target, Component::Method method, float seconds) {
    if (!target || !method) return;
    delayed_.push_back({target->handle(), method, time() + Shortened(std::max(0.0f, seconds)), false});
    target->invokes_++;
}

void Engine::CancelInvoke(Component* target, Component::Method method) {
    // A pooled copy cancels its return on every spawn, mostly with nothing pending: no walk then.
    if (target->invokes_ == 0) return;
    for (auto& d : delayed_)
        if (!d.cancelled && d.target == target->handle() && (!method || d.method == method)) {
            d.cancelled = true;
            target->invokes_--;
        }
}

bool Engine::IsInvoking(const Component* target, Component::Method method) const {
    if (target->invokes_ == 0) return false;
    for (auto& d : delayed_)
        if (!d.cancelled && d.target == target->handle() && (!method || d.method == method)) return true;
    return false;
}

void Engine::RunDelayed() {
    const size_t n = delayed_.size();
    bool anyDone = false;
    for (size_t i = 0; i < n; ++i) {
        if (delayed_[i].cancelled) {
            anyDone = true;
            continue;
        }
        auto* target = static_cast<Component*>(ObjectTable::Resolve(delayed_[i].target));
        if (!target) {
            delayed_[i].cancelled = true;
            anyDone = true;
            continue;
        }
        if (time_ + kTimeEpsilon < delayed_[i].due) continue;
        Component::Method method = delayed_[i].method;
        delayed_[i].cancelled = true;
        anyDone = true;
        target->invokes_--;
        (target->*method)();  // may add calls: delayed_ can grow (and move) under us
    }
    if (anyDone) std::erase_if(delayed_, [](const DelayedCall& d) { return d.cancelled; });

    if (!delayedDestroys_.empty()) {
        for (auto& d : delayedDestroys_) {
            if (time_ + kTimeEpsilon < d.due) continue;
            Object* target = ObjectTable::Resolve(d.target);
            if (auto* go = dynamic_cast<GameObject*>(target))
                Destroy(go);
            else if (auto* c = dynamic_cast<Component*>(target))
                Destroy(c);
            d.target = {};
        }
        std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return d.target.index == 0; });
    }
}

void Engine::Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds > 0.0f) {
        delayedDestroys_.push_back({object->handle(), time_ + Shortened(delaySeconds)});
        return;
    }
    if (object->destroyPending_) return;
    object->destroyPending_ = true;
    destroyQueue_.push_back(object->handle());
}

void Engine::Destroy(Component* component, float delaySeconds) {
    if (!component) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::ErrorF("Destroy: the Transform of '{}' goes only with its object", component->name());
        return;
    }
    if (delaySeconds > 0.0f) {
        delayedDestroys_.push_back({component->handle(), time_ + Shortened(delaySeconds)});
        return;
    }
    if (component->destroyPending_) return;
    component->destroyPending_ = true;
    destroyQueue_.push_back(component->handle());
}

void Engine::DestroyImmediate(GameObject* object) {
    if (object) DestroyNow(object);
}

void Engine::ProcessDestroyQueue() {
    // OnDestroy may destroy more; those go in the same frame, a bounded number of rounds deep.
    for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
        // Swapped with a kept buffer, so a frame that destroys something allocates nothing once warm.
        std::vector<ObjectHandle>& queue = destroyRound_;
        queue.clear();
        queue.swap(destroyQueue_);
        for (ObjectHandle h : queue) {
            Object* target = ObjectTable::Resolve(h);
            if (auto* go = dynamic_cast<GameObject*>(target))
                DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(target))
                DestroyNow(c);
        }
    }
}

void Engine::DestroyNow(GameObject* go) {
    Scene* scene = go->scene_;
    go->destroyPending_ = true;
    if (go->activeInHierarchy_) {
        go->activeSelf_ = false;
        go->RefreshActive();  // OnDisable down the subtree
    }
    // OnDestroy, parents before children, over the subtree as it stands now. The list is a kept buffer,
    // one per nesting depth (an OnDestroy may destroy another object at once), so a warm engine destroys
    // without allocating.
    if (destroyDepth_ == subtreeBuffers_.size()) subtreeBuffers_.emplace_back();
    std::vector<GameObject*>& subtree = subtreeBuffers_[destroyDepth_++];
    subtree.clear();
    subtree.push_back(go);
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* child : subtree[i]->transform_->children()) subtree.push_back(child->gameObject());
    for (GameObject* o : subtree) {
        o->destroyPending_ = true;
        o->tearingDown_ = true;
    }
    for (GameObject* o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
        }
    }
    // Detach, then free children before parents.
    if (Transform* parent = go->transform_->parent_) {
        auto& list = parent->children_;
        list.erase(std::find(list.begin(), list.end(), go->transform_));
        go->transform_->parent_ = nullptr;
    } else {
        scene->RemoveRoot(go);
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) scene->Remove(*it);
    subtree.clear();
    --destroyDepth_;
}

void Engine::DestroyNow(Component* c) {
    GameObject* go = c->gameObject_;
    if (c->live_) Disable(c);
    if (c->awoken_) {
        c->awoken_ = false;
        c->OnDestroy();
    }
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

// ---------------------------------------------------------------------------------------------------
// Systems and scenes

EngineSystem& Engine::AddSystemOfType(std::unique_ptr<EngineSystem> system, SystemOrder order, size_t typeId) {
    if (typeId >= systemsByType_.size()) systemsByType_.resize(typeId + 1, nullptr);
    if (EngineSystem* existing = systemsByType_[typeId]) {
        Log::Error("AddSystem: the engine already has a system of this type; the new one is dropped");
        return *existing;
    }
    EngineSystem& ref = *system;
    systemsByType_[typeId] = &ref;
    SystemEntry entry{order, typeId, std::move(system)};
    if (systemPhases_ > 0) {
        systemsAdded_.push_back(std::move(entry));
    } else {
        auto at = std::upper_bound(systems_.begin(), systems_.end(), order,
                                   [](SystemOrder o, const SystemEntry& e) { return o < e.order; });
        systems_.insert(at, std::move(entry));
    }
    return ref;
}

void Engine::RemoveSystem(EngineSystem* system) {
    if (!system) return;
    auto matches = [system](const SystemEntry& e) { return e.system.get() == system && !e.removed; };
    auto it = std::find_if(systems_.begin(), systems_.end(), matches);
    if (it == systems_.end()) {
        it = std::find_if(systemsAdded_.begin(), systemsAdded_.end(), matches);
        if (it == systemsAdded_.end()) return;
    }
    systemsByType_[it->typeId] = nullptr;
    // Under a walk the entry stays where it is (so no later system moves into a slot already passed) and
    // the system lives until its own hook, which may be the one running, has returned.
    it->removed = true;
    systemsRemoved_ = true;
    if (systemPhases_ == 0) SettleSystems();
}

template <class Hook>
void Engine::RunSystems(Hook&& hook) {
    ++systemPhases_;
    const size_t n = systems_.size();  // nothing joins or leaves the list under a walk
    for (size_t i = 0; i < n; ++i)
        if (!systems_[i].removed) hook(*systems_[i].system);
    if (--systemPhases_ == 0) SettleSystems();
}

void Engine::SettleSystems() {
    if (systemsRemoved_) {
        std::erase_if(systems_, [](const SystemEntry& e) { return e.removed; });
        std::erase_if(systemsAdded_, [](const SystemEntry& e) { return e.removed; });
        systemsRemoved_ = false;
    }
    for (SystemEntry& entry : systemsAdded_) {
        auto at = std::upper_bound(systems_.begin(), systems_.end(), entry.order,
                                   [](SystemOrder o, const SystemEntry& e) { return o < e.order; });
        systems_.insert(at, std::move(entry));
    }
    systemsAdded_.clear();
}

int Engine::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
    listeners_.push_back({nextListener_, std::move(listener), nullptr});
    return nextListener_++;
}

int Engine::AddSceneFailedListener(std::function<void(const std::string&, const std::string&)> listener) {
    listeners_.push_back({nextListener_, nullptr, std::move(listener)});
    return nextListener_++;
}

void Engine::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Engine::NotifyFailed(const std::string& name, const std::string& error) {
    // Whoever listens for failed loads reports them (the app ends the run with the message); the log
    // says it only when nobody does, so the player or the script reads the fault once.
    bool told = false;
    for (const Listener& l : ListenerSnapshot())
        if (l.failed && ListenerLive(l.id)) {
            l.failed(name, error);
            told = true;
        }
    if (!told) Log::ErrorF("Scene '{}' could not be loaded: {}", name, error);
}

// Listeners may add or remove listeners (themselves included) while they are called: the walk runs over
// a copy, so the function running stays alive, and skips any that an earlier one removed.
std::vector<Engine::Listener> Engine::ListenerSnapshot() const { return listeners_; }

bool Engine::ListenerLive(int id) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
}

// The engine's own lists get room for a level's play: what it starts, calls later and destroys per event.
void Engine::ReserveForPlay() {
    auto room = [](auto& list, size_t more) {
        if (list.capacity() < list.size() + more) list.reserve(list.size() + more);
    };
    for (CallbackList& list : lists_) room(list.items, kPlayObjects / 4);
    room(pendingStart_, kPlayObjects / 4);
    room(routines_, 1024);
    room(delayed_, 1024);
    room(delayedDestroys_, 1024);
    room(destroyQueue_, 1024);
    room(destroyRound_, 1024);
    if (scene_) scene_->ReserveRoots(kPlayObjects / 4);
}

bool Engine::SwapScene(const std::string& name, const SceneData& data, std::string& error) {
    auto fresh = std::make_unique<Scene>(name);
    if (!source_->Build(data, *fresh, error)) return false;  // the half-built scene never woke
    RunSystems([this](EngineSystem& s) { s.SceneUnloading(*scene_); });
    scene_->Clear();
    scene_ = std::move(fresh);
    scene_->ReleaseHeld();
    // What the scene makes in play (its level, copies, falling bodies) comes out of memory set aside now.
    ObjectTable::ReserveObjectRoom(kPlayObjectBytes, kPlayObjects);
    ReserveForPlay();
    RunSystems([this](EngineSystem& s) { s.SceneLoaded(*scene_); });
    for (const Listener& l : ListenerSnapshot())
        if (l.loaded && ListenerLive(l.id)) l.loaded(*scene_);
    return true;
}

bool Engine::LoadSceneNow(const std::string& name, std::string* errorOut) {
    std::string error;
    bool ok = false;
    if (!source_) {
        error = "no scene source is set";
    } else if (auto data = source_->Parse(name, error)) {
        ok = SwapScene(name, *data, error);
    }
    if (!ok && errorOut) *errorOut = error;
    return ok;
}

void Engine::LoadScene(const std::string& name) { pendingScene_ = name; }

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(const std::string& name) {
    if (async_) {
        // Only one background load at a time: the earlier one ends here, so whoever polls it is not left
        // waiting for a scene that will never come.
        async_->task.Wait();
        async_->load->isDone = true;
        async_->load->error = fmt::format("replaced by a later load of scene '{}'", name);
        async_.reset();
    }
    async_ = std::make_unique<AsyncState>();
    async_->load = std::make_shared<AsyncLoad>();
    async_->load->sceneName = name;
    auto source = source_;
    AsyncState* state = async_.get();
    if (!source) {
        state->error = "no scene source is set";
    } else {
        state->task.Start([state, source, name] { state->data = source->Parse(name, state->error); });
    }
    return async_->load;
}

void Engine::ProcessSceneChange() {
    if (async_) {
        AsyncLoad& load = *async_->load;
        bool read = false;
        if (clockKind_ == ClockKind::Virtual) {
            // Done at a fixed frame end whatever the machine: the reading is waited for there.
            int seen = ++async_->frameEnds;
            read = seen >= kVirtualLoadFrames;
            if (read)
                async_->task.Wait();
            else
                load.progress = std::max(load.progress, 0.9f * static_cast<float>(seen) / kVirtualLoadFrames);
        } else {
            read = async_->task.Done();
            if (!read) load.progress = std::max(load.progress, 0.1f);
        }
        if (read) {
            load.progress = 0.9f;
            if (!async_->data || load.allowSceneActivation) {
                // Taken out first: the failed listeners, and the new scene's Awake and loaded listeners,
                // may start the next background load, which must not be mistaken for this one.
                std::unique_ptr<AsyncState> done = std::move(async_);
                if (!done->data) {
                    load.error = done->error;
                    load.isDone = true;
                    NotifyFailed(load.sceneName, load.error);
                } else {
                    std::string error;
                    bool swapped = SwapScene(load.sceneName, *done->data, error);
                    if (swapped) load.progress = 1.0f;
                    if (!swapped) load.error = error;
                    load.isDone = true;
                    if (!swapped) NotifyFailed(load.sceneName, error);
                }
            }
        }
    }
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        std::string error;
        if (!LoadSceneNow(name, &error)) NotifyFailed(name, error);
    }
}

}  // namespace platform
