// AnimatorController: the states, triggers and transitions an Animator runs, read from a content file
// under content/animators/ and shared by every Animator naming it:
//     { "parameters": [{ "name": "Run" }, { "name": "Death" }],
//       "defaultState": "Idle",
//       "states": [{ "name": "Idle", "length": 2, "loop": true, "motion": "Idle" },
//                  { "name": "Run", "length": 0.4, "motion": "Run" }],
//       "transitions": [{ "from": "Any", "to": "Run", "trigger": "Run", "duration": 0.1 }] }
//
// Contract:
// - A state has a name (unique), a length in seconds (> 0), whether it loops, the body motion it shows
//   and a speed factor. defaultState names the state an Animator starts in (empty: the first state).
// - Parameters are named triggers (unique names); "type" may be given and must be "Trigger".
// - A transition goes from a state, or from "Any" state, to a state, when its trigger is set (which
//   consumes the trigger) or, without a trigger, once the state's normalized time reaches exitTime.
//   It fades over `duration` seconds and starts the new state at normalized time `offset`. A transition
//   from "Any" into the state already playing is skipped (and leaves the trigger set) unless toSelf.
// - AnimatorControllers::Load(path) reads "<root>/<path>" once and returns the same controller after;
//   every fault (not JSON, an unknown key, a state, trigger or transition that does not fit) is an error
//   naming the file and the JSON pointer, and loads nothing. Thread-safe: scene files are checked on the
//   loading thread.
// - In scene files a controller field is the file's path inside the content folder
//   ("animators/Character.json"), or null; the file is read from where the scene's content is.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/body_motion.h"
#include "platform/reflect/asset.h"
#include "platform/reflect/field_codec.h"

namespace platform {

enum class AnimatorParameterType { Trigger = 0 };

template <>
struct EnumNames<AnimatorParameterType> {
    static constexpr EnumName<AnimatorParameterType> values[] = {{AnimatorParameterType::Trigger, "Trigger"}};
};

struct AnimatorControllerParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;

    template <class V>
    void Fields(V& v) {
        v.Field("name", name);
        v.Field("type", type);
    }
};

struct AnimatorState {
    std::string name;
    float length = 1.0f;
    bool loop = true;
    BodyMotion motion = BodyMotion::Idle;
    float speed = 1.0f;

    template <class V>
    void Fields(V& v) {
        v.Field("name", name);
        v.Field("length", length);
        v.Field("loop", loop);
        v.Field("motion", motion);
        v.Field("speed", speed);
    }
};

struct AnimatorTransition {
    std::string from = "Any";
    std::string to;
    std::string trigger;
    float exitTime = -1.0f;  // < 0: none
    float duration = 0.1f;
    float offset = 0.0f;
    bool toSelf = false;

    // Filled by the loader: indices into the controller's states and parameters (-1: Any / none).
    int fromIndex = -1, toIndex = -1, triggerIndex = -1;

    template <class V>
    void Fields(V& v) {
        v.Field("from", from);
        v.Field("to", to);
        v.Field("trigger", trigger);
        v.Field("exitTime", exitTime);
        v.Field("duration", duration);
        v.Field("offset", offset);
        v.Field("toSelf", toSelf);
    }
};

class AnimatorController {
public:
    static constexpr const char* kAssetKind = "animator controller";
    static constexpr const char* kAnyState = "Any";

    std::string path;  // where it was read from, for messages
    std::vector<AnimatorControllerParameter> parameters;
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    template <class V>
    void Fields(V& v) {
        v.Field("parameters", parameters);
        v.Field("defaultState", defaultState);
        v.Field("states", states);
        v.Field("transitions", transitions);
    }

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
    int defaultStateIndex() const { return defaultIndex_; }

    // Checks the read data and fills the indices. False with `error` "<pointer>: what" when it does not fit.
    bool Resolve(std::string& error);
    // Reads a controller from JSON text. Null with `error` "<file>: <pointer>: what" on a fault.
    static std::shared_ptr<AnimatorController> FromJson(std::string_view text, const std::string& file,
                                                        std::string& error);

private:
    int defaultIndex_ = 0;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

class AnimatorControllers {
public:
    // The controller at <content root>/<path> (ContentLibrary), read once; null with `error` set. A scene's
    // own content source, when it has one, says where its controllers are (the field codec).
    static AnimatorControllerPtr Load(const std::string& path, std::string& error);
    // Reads the file at `file` (a full path) under the name `path`; what Load and the field codec use.
    static AnimatorControllerPtr LoadFile(const std::string& path, const std::string& file, std::string& error);
    // A controller made in code, found under `path` from now on (tests, generated content).
    static void Add(const std::string& path, std::shared_ptr<AnimatorController> controller);
    static void Clear();
};

template <>
struct FieldCodec<AnimatorControllerPtr> {
    static void Read(const Json& value, AnimatorControllerPtr& out, ReadContext& ctx);
    static Json Write(const AnimatorControllerPtr& value, const FieldWriter& w);
};

}  // namespace platform
