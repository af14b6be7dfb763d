/*
 * Turns controller JSON into checked, shared AnimatorController objects. A scene field enters
 * through the codec's Read, which settles which file to use and calls LoadFile; that answers from
 * the library or parses the file with FromJson, which ends in Resolve. Resolve replaces the names
 * in transitions with indices, so an Animator compares no strings while advancing. The library's
 * maps are shared by all callers and guarded by one mutex.
 */
#include "platform/anim/animator_controller.h"

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/reflect/content_library.h"

namespace platform {

namespace {

// Files are keyed by full path, so one content path found in two folders gives two separate
// controllers. Added controllers are keyed by content path, whatever folder is in use.
struct Library {
    std::mutex mutex;
    std::map<std::string, AnimatorControllerPtr, std::less<>> byFile;  // full file path -> controller
    std::map<std::string, AnimatorControllerPtr, std::less<>> added;   // content path -> controller
    // Content path -> the file a scene's content source last found it at. Scenes are checked with their
    // source first and built without it, so the build reads the same file the check did.
    std::map<std::string, std::string, std::less<>> foundAt;
};

Library& Lib() {
    static Library lib;
    return lib;
}

std::string StateNames(const AnimatorController& c) {
    std::string names;
    for (const AnimatorState& s : c.states) names += (names.empty() ? "" : ", ") + s.name;
    return names;
}

}  // namespace

// Returns the first match, which Resolve depends on to find duplicates.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Checks the controller and fills in defaultIndex_ and each transition's indices. It stops at the
// first fault with a message that starts with the place in the JSON, such as "/states/2/length".
// After a failure the indices may be only partly filled, so the object should not be played.
bool AnimatorController::Resolve(std::string& error) {
    auto fail = [&](std::string pointer, std::string what) {
        error = fmt::format("{}: {}", pointer, what);
        return false;
    };
    if (states.empty()) return fail("/states", "a controller needs at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        if (s.name.empty()) return fail(fmt::format("/states/{}/name", i), "a state needs a name");
        if (s.name == kAnyState)
            return fail(fmt::format("/states/{}/name", i),
                        fmt::format("\"{}\" names every state; pick another", kAnyState));
        // With "Run" at indices 1 and 3, the search from index 3 returns 1, and the mismatch shows
        // the duplicate.
        if (FindState(s.name) != static_cast<int>(i))
            return fail(fmt::format("/states/{}/name", i), fmt::format("a second state named \"{}\"", s.name));
        // Animator divides by the length to get phases and normalized times. The negated
        // comparison also rejects NaN, which a plain <= 0 test would let through.
        if (!(s.length > 0.0f) || !std::isfinite(s.length))
            return fail(fmt::format("/states/{}/length", i), fmt::format("must be above 0 seconds, got {}", s.length));
        if (!(s.speed >= 0.0f) || !std::isfinite(s.speed))
            return fail(fmt::format("/states/{}/speed", i), fmt::format("must be 0 or more, got {}", s.speed));
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name.empty()) return fail(fmt::format("/parameters/{}/name", i), "a parameter needs a name");
        if (FindParameter(parameters[i].name) != static_cast<int>(i))
            return fail(fmt::format("/parameters/{}/name", i),
                        fmt::format("a second parameter named \"{}\"", parameters[i].name));
    }
    // With no default named, the first state in the file is the starting one.
    defaultIndex_ = 0;
    if (!defaultState.empty()) {
        defaultIndex_ = FindState(defaultState);
        if (defaultIndex_ < 0)
            return fail("/defaultState", fmt::format("no state \"{}\" (states: {})", defaultState, StateNames(*this)));
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
        AnimatorTransition& t = transitions[i];
        const std::string at = fmt::format("/transitions/{}", i);
        // An index of -1 carries meaning for Animator::Advance: in fromIndex it stands for Any
        // state, in triggerIndex for a transition taken at its exit time. Both are set anew here,
        // so running Resolve again after an edit leaves no old index behind.
        t.fromIndex = -1;
        if (t.from != kAnyState) {
            t.fromIndex = FindState(t.from);
            if (t.fromIndex < 0)
                return fail(at + "/from",
                            fmt::format("no state \"{}\" (states: {}, or {})", t.from, StateNames(*this), kAnyState));
        }
        t.toIndex = FindState(t.to);
        if (t.toIndex < 0)
            return fail(at + "/to", fmt::format("no state \"{}\" (states: {})", t.to, StateNames(*this)));
        t.triggerIndex = -1;
        // A transition that has both a trigger and an exitTime goes by the trigger alone, as
        // Advance tests exit times only where triggerIndex is -1.
        if (!t.trigger.empty()) {
            t.triggerIndex = FindParameter(t.trigger);
            if (t.triggerIndex < 0) return fail(at + "/trigger", fmt::format("no parameter \"{}\"", t.trigger));
        } else if (t.exitTime < 0.0f) {
            // A negative exitTime counts as none given.
            return fail(at, "a transition needs a trigger or an exitTime");
        } else if (t.fromIndex < 0) {
            // Advance matches exit times against the current state's index, so a transition from
            // -1 would never be taken.
            return fail(at + "/exitTime", fmt::format("a transition from {} state needs a trigger", kAnyState));
        }
        if (!(t.duration >= 0.0f) || !std::isfinite(t.duration))
            return fail(at + "/duration", fmt::format("must be 0 or more seconds, got {}", t.duration));
        if (!(t.offset >= 0.0f) || !std::isfinite(t.offset))
            return fail(at + "/offset", fmt::format("must be 0 or more, got {}", t.offset));
    }
    return true;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text, const std::string& file,
                                                                 std::string& error) {
    // With exceptions turned off, a syntax error comes back as a discarded value, checked next.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = fmt::format("{}: not valid JSON", file);
        return nullptr;
    }
    auto controller = std::make_shared<AnimatorController>();
    // Holds the file name for now; LoadFile puts the content path in its place.
    controller->path = file;
    FieldReader reader;
    if (!reader.Read(*controller, json, file, "AnimatorController")) {
        error = reader.error();
        return nullptr;
    }
    std::string why;
    if (!controller->Resolve(why)) {
        error = fmt::format("{}: {}", file, why);
        return nullptr;
    }
    return controller;
}

AnimatorControllerPtr AnimatorControllers::Load(const std::string& path, std::string& error) {
    if (!ContentLibrary::CheckName("animator controller path", path, error)) return nullptr;
    return LoadFile(path, ContentLibrary::File(path), error);
}

AnimatorControllerPtr AnimatorControllers::LoadFile(const std::string& path, const std::string& file,
                                                    std::string& error) {
    Library& lib = Lib();
    // Held through reading and parsing too, so two threads asking for the same file get one
    // controller, not two.
    std::lock_guard lock(lib.mutex);
    // Added controllers come first and so stand in for a file with the same content path.
    if (auto it = lib.added.find(path); it != lib.added.end()) return it->second;
    // A loaded file is not read again until Clear, even if it changes on disk. Failed loads are
    // not stored, so the next call tries again.
    if (auto it = lib.byFile.find(file); it != lib.byFile.end()) return it->second;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("no animator controller \"{}\" ({} cannot be read)", path, file);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::shared_ptr<AnimatorController> controller = AnimatorController::FromJson(text.str(), file, error);
    if (!controller) return nullptr;
    // Write saves this path into scenes, so it must be the content path and not the place on disk.
    controller->path = path;
    lib.byFile.emplace(file, controller);
    return controller;
}

// The controller must not be null and must already be resolved, as Resolve is not called here. A
// second Add under the same path replaces the first for later loads.
void AnimatorControllers::Add(const std::string& path, std::shared_ptr<AnimatorController> controller) {
    std::lock_guard lock(Lib().mutex);
    controller->path = path;
    Lib().added[path] = std::move(controller);
}

void AnimatorControllers::Clear() {
    std::lock_guard lock(Lib().mutex);
    Lib().byFile.clear();
    Lib().added.clear();
    Lib().foundAt.clear();
}

// When the path or the load fails, `out` keeps its earlier value. An empty path is valid and means
// no controller.
void FieldCodec<AnimatorControllerPtr>::Read(const Json& value, AnimatorControllerPtr& out, ReadContext& ctx) {
    std::string path;
    if (!detail::CheckAssetPath(value, AnimatorController::kAssetKind, path, ctx)) return;
    if (path.empty()) {
        out = nullptr;
        return;
    }
    // Read from where the scene's content source found it, so another content folder brings its own.
    std::string file, why;
    {
        Library& lib = Lib();
        // Locked only for this block: LoadFile takes the same mutex, and std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard lock(lib.mutex);
        // The content source's answer is used and remembered; without one, the last remembered
        // file serves, and after that the content library's own location.
        if (ctx.assets && ctx.assets->AssetExists(path, file, why))
            lib.foundAt[path] = file;
        else if (auto it = lib.foundAt.find(path); it != lib.foundAt.end())
            file = it->second;
        else
            file = ContentLibrary::File(path);
    }
    AnimatorControllerPtr controller = AnimatorControllers::LoadFile(path, file, why);
    if (!controller) return ctx.Fail(why);
    out = std::move(controller);
}

Json FieldCodec<AnimatorControllerPtr>::Write(const AnimatorControllerPtr& value, const FieldWriter&) {
    return value ? Json(value->path) : Json(nullptr);
}

}  // namespace platform
