// Field lists at work: the visitors a component's `template <class V> void Fields(V& v)` is run with.
//
//   FieldReader  JSON objects -> fields. Used by the scene builder and for any JSON-backed record.
//   FieldWriter  fields -> JSON, in the same shapes the reader accepts (saving, debug dumps).
//   FieldCopier  fields of one object -> the same fields of a fresh clone, remapping references that
//                point into the cloned subtree (platform::Instantiate).
//
// Contract:
// - Reading: missing keys keep the value already in the field (the type's default for a new component).
//   Unknown keys, wrong JSON types and numbers out of range are errors; the first one wins, the rest of
//   the record is skipped, and error() reads "<file>: <JSON pointer>: <what is wrong>".
// - References are never resolved while reading: each becomes a PendingRef (the text as written and the
//   Ref to fill) for the builder to resolve once every object of the file exists. A reader without a
//   PendingRef list only checks their shape, and then touches no Object at all, so it may run on any
//   thread (scene files are checked that way on the loading thread).
// - An override layer replaces whole field values: a key present in a later layer hides the same key of
//   every earlier one; nested records and lists are not merged.
// - Writing and copying are main-thread only (they read live references). Copying makes no JSON and, for
//   a record without lists, no allocation of its own.
//
// File shapes: bool as true/false; integers and floats as numbers; strings; enums as their number, or by
// name when an EnumNames<E> specialisation lists them; glm vectors as [x, y, ...]; glm::quat as euler
// degrees [x, y, z]; Color as [r, g, b, a] (or [r, g, b], or "#rrggbb[aa]"); references as a path string,
// "#id", "./relative/path" or null; nested records as objects; std::vector as arrays; a type with a
// FieldCodec in the form its codec gives (materials as their content name).
#pragma once

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/object.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace platform {

// JSON as scene files hold it: keys keep their file order, so messages and saved files follow it.
using Json = nlohmann::ordered_json;

// Names for an enum's values, for files and dumps. Specialise it beside the enum:
//     template <> struct platform::EnumNames<game::GameState> {
//         static constexpr std::pair<game::GameState, const char*> values[] = {
//             {game::GameState::Idle, "Idle"}, {game::GameState::Gameplay, "Gameplay"}};
//     };
// Any element with two members (value, name) works; names are matched exactly.
template <class E>
struct EnumNames {};

// A type whose file form is its own (a material named by its content file, say) specialises this beside
// its declaration with
//     static bool Read(const Json& value, T& out, std::string& error);   // false: error says why
//     static Json Write(const T& value);
// Copies use the type's assignment. Read may run on the loading thread.
template <class T>
struct FieldCodec {};

// A reference read from a file, waiting for its target to exist.
struct PendingRef {
    std::string text;      // as written: "Level_1/FinishLine", "#finish", "./Body/Mesh"
    void* slot = nullptr;  // the Ref<T> to fill
    // Points the slot at `target` (or its component T); false when the object lacks that component.
    bool (*bind)(void* slot, GameObject& target) = nullptr;
    // What the reference needs, for messages: "GameObject", "Transform" or a component type's name.
    std::string (*needs)() = nullptr;
    std::string_view file;  // the file and JSON pointer it was read from
    std::string pointer;
    const void* context = nullptr;  // the layer's context, for the resolver
};

namespace detail {

struct NullVisitor {
    template <class F>
    void Field(std::string_view, F&) {}
    template <class T>
    void Action(std::string_view, void (T::*)()) {}
};

template <class T>
concept HasFields = requires(T& t, NullVisitor& v) {
    t.Fields(v);
};
template <class E>
concept HasEnumNames = std::is_enum_v<E> && requires {
    EnumNames<E>::values;
};
template <class T>
concept HasCodec = requires(const Json& j, T& t, std::string& e) {
    { FieldCodec<T>::Read(j, t, e) } -> std::convertible_to<bool>;
    { FieldCodec<T>::Write(t) } -> std::convertible_to<Json>;
};

template <class T>
struct RefTraits : std::false_type {};
template <class T>
struct RefTraits<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
inline constexpr bool IsRef = RefTraits<T>::value;

template <class T>
struct VectorTraits : std::false_type {};
template <class T, class A>
struct VectorTraits<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
inline constexpr bool IsVector = VectorTraits<T>::value;

template <class T>
struct GlmVecTraits : std::false_type {};
template <glm::length_t L, class T, glm::qualifier Q>
struct GlmVecTraits<glm::vec<L, T, Q>> : std::true_type {
    static constexpr int size = L;
    using Element = T;
};
template <class T>
inline constexpr bool IsGlmVec = GlmVecTraits<T>::value;

template <class T>
struct GlmQuatTraits : std::false_type {};
template <class T, glm::qualifier Q>
struct GlmQuatTraits<glm::qua<T, Q>> : std::true_type {};
template <class T>
inline constexpr bool IsGlmQuat = GlmQuatTraits<T>::value;

template <class T>
inline constexpr bool AlwaysFalse = false;

// Appends "/key" to a JSON pointer, escaping '~' and '/' as the pointer syntax wants.
void AppendPointer(std::string& pointer, std::string_view key);
void AppendPointer(std::string& pointer, size_t index);
// A short description of a JSON value for messages: "far" (quoted), 12, true, null, an array, an object.
std::string Describe(const Json& value);
// The name a reference target type goes by in messages.
std::string TypeNameOf(std::type_index type);

// State shared by a reader and the readers of its nested records.
struct ReadContext {
    std::vector<PendingRef>* refs = nullptr;  // null: check references' shape only
    std::string error;
    std::string_view file;  // of the value being read
    std::string pointer;    // of the value being read
    const void* context = nullptr;
    bool failed() const { return !error.empty(); }
    // Records "<file>: <pointer>: <what>" unless an earlier error is already there.
    void Fail(std::string_view what);
};

template <class F>
void ReadValue(const Json& j, F& value, ReadContext& ctx);

template <class T>
bool BindRef(void* slot, GameObject& target) {
    auto& ref = *static_cast<Ref<T>*>(slot);
    if constexpr (std::is_same_v<T, GameObject>) {
        ref = &target;
    } else if constexpr (std::is_same_v<T, Transform>) {
        ref = target.transform();
    } else {
        T* component = target.GetComponent<T>();
        if (!component) return false;
        ref = component;
    }
    return true;
}

template <class T>
std::string RefNeeds() {
    if constexpr (std::is_same_v<T, GameObject>)
        return "GameObject";
    else
        return TypeNameOf(typeid(T));
}

// Reads a whole number into any integer type, rejecting fractions and values the type cannot hold.
template <class I>
void ReadInteger(const Json& j, I& value, ReadContext& ctx) {
    using Limits = std::numeric_limits<I>;
    auto outOfRange = [&](const Json& shown) {
        ctx.Fail(fmt::format("{} is out of range ({}..{})", Describe(shown), static_cast<long long>(Limits::min()),
                             static_cast<unsigned long long>(Limits::max())));
    };
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(Limits::max())) return outOfRange(j);
        value = static_cast<I>(u);
    } else if (j.is_number_integer()) {
        int64_t s = j.get<int64_t>();
        if constexpr (std::is_signed_v<I>) {
            if (s < static_cast<int64_t>(Limits::min()) || s > static_cast<int64_t>(Limits::max()))
                return outOfRange(j);
        } else {
            if (s < 0 || static_cast<uint64_t>(s) > static_cast<uint64_t>(Limits::max())) return outOfRange(j);
        }
        value = static_cast<I>(s);
    } else if (j.is_number_float()) {
        double d = j.get<double>();
        if (d != std::floor(d)) return ctx.Fail(fmt::format("expected a whole number, got {}", Describe(j)));
        if (d < static_cast<double>(Limits::min()) || d > static_cast<double>(Limits::max())) return outOfRange(j);
        value = static_cast<I>(d);
    } else {
        ctx.Fail(fmt::format("expected a whole number, got {}", Describe(j)));
    }
}

template <class N>
void ReadNumber(const Json& j, N& value, ReadContext& ctx) {
    if constexpr (std::is_integral_v<N>) {
        ReadInteger(j, value, ctx);
    } else {
        if (!j.is_number()) return ctx.Fail(fmt::format("expected a number, got {}", Describe(j)));
        double d = j.get<double>();
        if (std::abs(d) > static_cast<double>(std::numeric_limits<N>::max()))
            return ctx.Fail(fmt::format("{} is out of range for a {}-bit float", Describe(j), sizeof(N) * 8));
        value = static_cast<N>(d);
    }
}

// Reads [a, b, ...] of exactly `count` numbers (or between minCount and count).
template <class N>
bool ReadNumberArray(const Json& j, N* out, int minCount, int count, ReadContext& ctx) {
    if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > count) {
        std::string shape = minCount == count ? fmt::format("an array of {} numbers", count)
                                              : fmt::format("an array of {} to {} numbers", minCount, count);
        ctx.Fail(fmt::format("expected {}, got {}", shape, Describe(j)));
        return false;
    }
    size_t mark = ctx.pointer.size();
    for (size_t i = 0; i < j.size(); ++i) {
        AppendPointer(ctx.pointer, i);
        ReadNumber(j[i], out[i], ctx);
        ctx.pointer.resize(mark);
        if (ctx.failed()) return false;
    }
    return true;
}

bool ReadColor(const Json& j, Color& value, ReadContext& ctx);
bool ReadEuler(const Json& j, glm::quat& value, ReadContext& ctx);
void ReadRefText(const Json& j, std::string& text, bool& isSet, ReadContext& ctx);

template <class E>
void ReadEnum(const Json& j, E& value, ReadContext& ctx) {
    using U = std::underlying_type_t<E>;
    if constexpr (HasEnumNames<E>) {
        if (j.is_string()) {
            const auto& name = j.get_ref<const std::string&>();
            for (const auto& [v, n] : EnumNames<E>::values) {
                if (name == std::string_view(n)) {
                    value = v;
                    return;
                }
            }
            std::string known;
            for (const auto& [v, n] : EnumNames<E>::values) {
                if (!known.empty()) known += ", ";
                known += fmt::format("\"{}\"", std::string_view(n));
            }
            return ctx.Fail(fmt::format("unknown name {} (expected one of {}, or a number)", Describe(j), known));
        }
        if (!j.is_number()) return ctx.Fail(fmt::format("expected a name or a number, got {}", Describe(j)));
    }
    U raw{};
    ReadInteger(j, raw, ctx);
    if (ctx.failed()) return;
    if constexpr (HasEnumNames<E>) {
        // A number is another way to write a listed value, not a way past the list.
        bool listed = false;
        for (const auto& [v, n] : EnumNames<E>::values) listed = listed || static_cast<U>(v) == raw;
        if (!listed) return ctx.Fail(fmt::format("{} is not one of the values of this field", Describe(j)));
    }
    value = static_cast<E>(raw);
}

}  // namespace detail

// JSON object(s) -> fields. See the contract at the top of this file.
class FieldReader {
public:
    // One source of values. Later layers win key by key (a prefab's own values, then its instance's
    // overrides). `pointer` is where `object` sits in `file`; `context` is handed to the PendingRefs read
    // from it, so the resolver knows which file's names they use.
    struct Layer {
        const Json* object = nullptr;
        std::string_view file;
        std::string_view pointer;
        const void* context = nullptr;
    };

    // `refs` collects the references read; null means check their shape and record nothing.
    explicit FieldReader(std::vector<PendingRef>* refs = nullptr) { own_.refs = refs; }
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    // Reads a record (anything with Fields) from the layers. `typeName` names it in messages; a key
    // equal to `skipKey` is not a field (the "type" of a component entry). False on error.
    template <class R>
    bool Read(R& record, std::span<const Layer> layers, std::string_view typeName, std::string_view skipKey = {}) {
        Begin(layers, typeName, skipKey);
        ReadFields(record);
        return ok();
    }
    template <class R>
    bool Read(R& record, const Json& object, std::string_view file, std::string_view typeName,
              std::string_view pointer = {}) {
        Layer layer{&object, file, pointer, nullptr};
        return Read(record, std::span<const Layer>(&layer, 1), typeName);
    }
    // Reads a component through its registered type (ComponentType::read). False on error, or when the
    // type has no field list but the layers hold fields.
    bool Read(Component& component, const ComponentType& type, std::span<const Layer> layers,
              std::string_view skipKey = {});

    bool ok() const { return !ctx_->failed(); }
    const std::string& error() const { return ctx_->error; }
    // Forgets the error so the reader can be used again (the PendingRef list is left alone).
    void ClearError() { ctx_->error.clear(); }

    // Runs record.Fields(*this) against the current layers, then reports the first unknown key.
    template <class R>
    void ReadFields(R& record);

    // --- the visitor interface Fields(V&) calls ---
    template <class F>
    void Field(std::string_view name, F& value);
    template <class T>
    void Action(std::string_view, void (T::*)()) {}

private:
    template <class F>
    friend void detail::ReadValue(const Json&, F&, detail::ReadContext&);
    explicit FieldReader(detail::ReadContext& shared) : ctx_(&shared) {}
    void Begin(std::span<const Layer> layers, std::string_view typeName, std::string_view skipKey);
    void CheckUnknownKeys();

    detail::ReadContext own_;
    detail::ReadContext* ctx_ = &own_;
    std::span<const Layer> layers_;
    Layer single_;  // the layer of a nested record
    std::string_view typeName_;
    std::string_view skipKey_;
    std::vector<std::string_view> seen_;  // field names visited (they are the literals of Fields)
};

template <class R>
void FieldReader::ReadFields(R& record) {
    if (ctx_->failed()) return;
    for (const Layer& layer : layers_) {
        if (!layer.object->is_object()) {
            ctx_->file = layer.file;
            ctx_->pointer.assign(layer.pointer);
            ctx_->Fail(fmt::format("expected an object, got {}", detail::Describe(*layer.object)));
            return;
        }
    }
    seen_.clear();
    if constexpr (detail::HasFields<R>) record.Fields(*this);
    if (!ctx_->failed()) CheckUnknownKeys();
}

template <class F>
void FieldReader::Field(std::string_view name, F& value) {
    if (ctx_->failed()) return;
    seen_.push_back(name);
    for (size_t i = layers_.size(); i-- > 0;) {
        const Layer& layer = layers_[i];
        auto it = layer.object->find(name);
        if (it == layer.object->end()) continue;
        ctx_->file = layer.file;
        ctx_->context = layer.context;
        ctx_->pointer.assign(layer.pointer);
        detail::AppendPointer(ctx_->pointer, name);
        detail::ReadValue(*it, value, *ctx_);
        return;
    }
}

template <class F>
void detail::ReadValue(const Json& j, F& value, ReadContext& ctx) {
    if constexpr (std::is_same_v<F, bool>) {
        if (!j.is_boolean()) return ctx.Fail(fmt::format("expected true or false, got {}", Describe(j)));
        value = j.get<bool>();
    } else if constexpr (std::is_enum_v<F>) {
        ReadEnum(j, value, ctx);
    } else if constexpr (std::is_arithmetic_v<F>) {
        ReadNumber(j, value, ctx);
    } else if constexpr (std::is_same_v<F, std::string>) {
        if (!j.is_string()) return ctx.Fail(fmt::format("expected a string, got {}", Describe(j)));
        value = j.get_ref<const std::string&>();
    } else if constexpr (IsGlmVec<F>) {
        typename GlmVecTraits<F>::Element parts[GlmVecTraits<F>::size]{};
        if (ReadNumberArray(j, parts, GlmVecTraits<F>::size, GlmVecTraits<F>::size, ctx))
            for (int i = 0; i < GlmVecTraits<F>::size; ++i) value[i] = parts[i];
    } else if constexpr (IsGlmQuat<F>) {
        glm::quat q;
        if (ReadEuler(j, q, ctx)) value = F(q);
    } else if constexpr (std::is_same_v<F, Color>) {
        ReadColor(j, value, ctx);
    } else if constexpr (IsRef<F>) {
        using T = typename RefTraits<F>::Target;
        std::string text;
        bool isSet = false;
        ReadRefText(j, text, isSet, ctx);
        if (ctx.failed()) return;
        value.Reset();
        if (!isSet || !ctx.refs) return;
        ctx.refs->push_back(
            PendingRef{std::move(text), &value, &BindRef<T>, &RefNeeds<T>, ctx.file, ctx.pointer, ctx.context});
    } else if constexpr (std::is_same_v<F, std::vector<bool>>) {
        if (!j.is_array()) return ctx.Fail(fmt::format("expected an array, got {}", Describe(j)));
        value.assign(j.size(), false);
        size_t mark = ctx.pointer.size();
        for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) {
            AppendPointer(ctx.pointer, i);
            bool b = false;
            ReadValue(j[i], b, ctx);
            value[i] = b;
            ctx.pointer.resize(mark);
        }
    } else if constexpr (IsVector<F>) {
        if (!j.is_array()) return ctx.Fail(fmt::format("expected an array, got {}", Describe(j)));
        // Every element starts from its type's default, not from whatever the list held before.
        value.clear();
        value.resize(j.size());
        size_t mark = ctx.pointer.size();
        for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) {
            AppendPointer(ctx.pointer, i);
            ReadValue(j[i], value[i], ctx);
            ctx.pointer.resize(mark);
        }
    } else if constexpr (HasCodec<F>) {
        std::string why;
        if (!FieldCodec<F>::Read(j, value, why)) ctx.Fail(why);
    } else if constexpr (HasFields<F>) {
        FieldReader nested(ctx);
        nested.single_ = FieldReader::Layer{&j, ctx.file, {}, ctx.context};
        std::string pointer = ctx.pointer;  // the nested reader rewrites ctx.pointer per field
        nested.single_.pointer = pointer;
        nested.layers_ = std::span<const FieldReader::Layer>(&nested.single_, 1);
        nested.typeName_ = "this record";
        nested.ReadFields(value);
    } else {
        static_assert(AlwaysFalse<F>, "this field type cannot be read from a file");
    }
}

// Fields -> JSON, in the shapes FieldReader accepts.
class FieldWriter {
public:
    // Names a reference's target object in the output; an empty string writes null. The default gives
    // the object's path from its scene's roots ("LevelManager/Level_1/FinishLine").
    using Namer = std::function<std::string(const GameObject&)>;

    explicit FieldWriter(Json& out, Namer namer = {}) : out_(&out), namer_(std::move(namer)) {
        if (!out_->is_object()) *out_ = Json::object();
    }

    template <class R>
    void WriteFields(const R& record) {
        if constexpr (detail::HasFields<R>) const_cast<R&>(record).Fields(*this);
    }

    template <class F>
    void Field(std::string_view name, F& value) {
        (*out_)[std::string(name)] = Value(value);
    }
    template <class T>
    void Action(std::string_view, void (T::*)()) {}

    // One value in file form.
    template <class F>
    Json Value(const F& value) const;

    std::string NameOf(const GameObject& object) const;

private:
    static Json Float(double value, bool single);
    Json* out_;
    Namer namer_;
};

// "Root/Child/Grandchild" from the object's scene root.
std::string ObjectPath(const GameObject& object);

template <class F>
Json FieldWriter::Value(const F& value) const {
    if constexpr (std::is_same_v<F, bool>) {
        return Json(value);
    } else if constexpr (std::is_enum_v<F>) {
        if constexpr (detail::HasEnumNames<F>) {
            for (const auto& [v, n] : EnumNames<F>::values)
                if (v == value) return Json(std::string(std::string_view(n)));
        }
        return Json(static_cast<std::underlying_type_t<F>>(value));
    } else if constexpr (std::is_integral_v<F>) {
        return Json(value);
    } else if constexpr (std::is_floating_point_v<F>) {
        return Float(static_cast<double>(value), std::is_same_v<F, float>);
    } else if constexpr (std::is_same_v<F, std::string>) {
        return Json(value);
    } else if constexpr (detail::IsGlmVec<F>) {
        Json a = Json::array();
        for (int i = 0; i < detail::GlmVecTraits<F>::size; ++i) a.push_back(Value(value[i]));
        return a;
    } else if constexpr (detail::IsGlmQuat<F>) {
        return Value(QuatToEuler(glm::quat(value)));
    } else if constexpr (std::is_same_v<F, Color>) {
        return Json::array({Value(value.r), Value(value.g), Value(value.b), Value(value.a)});
    } else if constexpr (detail::IsRef<F>) {
        using T = typename detail::RefTraits<F>::Target;
        T* target = value.Get();
        if (!target) return Json(nullptr);
        const GameObject* object = nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            object = target;
        else
            object = target->gameObject();
        if (!object) return Json(nullptr);
        std::string name = NameOf(*object);
        return name.empty() ? Json(nullptr) : Json(std::move(name));
    } else if constexpr (std::is_same_v<F, std::vector<bool>>) {
        Json a = Json::array();
        for (bool element : value) a.push_back(element);
        return a;
    } else if constexpr (detail::IsVector<F>) {
        Json a = Json::array();
        for (const auto& element : value) a.push_back(Value(element));
        return a;
    } else if constexpr (detail::HasCodec<F>) {
        return FieldCodec<F>::Write(value);
    } else if constexpr (detail::HasFields<F>) {
        Json o = Json::object();
        FieldWriter nested(o, namer_);
        nested.WriteFields(value);
        return o;
    } else {
        static_assert(detail::AlwaysFalse<F>, "this field type cannot be written to a file");
    }
}

// Copies fields from a source record to a record of the same type, remapping references.
//
// How it finds the destination field without JSON or a second walk: Fields runs on the source only, and
// each member's address in the destination is the source member's address moved by the distance between
// the two records. Both are the same type, so every member sits at the same offset in both. A "field"
// that is not a member of the record (a Fields list passing a local) cannot be mapped that way; it is
// skipped with a logged error instead of writing outside the destination.
class FieldCopier {
public:
    FieldCopier() = default;
    FieldCopier(const FieldCopier&) = delete;
    FieldCopier& operator=(const FieldCopier&) = delete;

    // --- the remap table: source object -> its copy ---
    void Map(const Object& source, Object& copy);
    Object* Find(ObjectHandle source) const;
    void Clear();
    void Reserve(size_t count);
    size_t size() const { return count_; }

    template <class T>
    Ref<T> Remap(const Ref<T>& ref) const {
        if (ref.IsUnset()) return ref;
        if (Object* copy = Find(ref.handle())) return Ref<T>(static_cast<T*>(copy));
        return ref;  // outside the cloned subtree, or dead: kept as it is
    }

    // Copies every listed field of `from` into `to` (same type).
    template <class R>
    void CopyFields(const R& from, R& to) {
        const char* savedSrc = src_;
        char* savedDst = dst_;
        size_t savedSize = size_;
        src_ = reinterpret_cast<const char*>(&from);
        dst_ = reinterpret_cast<char*>(&to);
        size_ = sizeof(R);
        if constexpr (detail::HasFields<R>) const_cast<R&>(from).Fields(*this);
        src_ = savedSrc;
        dst_ = savedDst;
        size_ = savedSize;
    }

    // --- the visitor interface Fields(V&) calls (on the source) ---
    template <class F>
    void Field(std::string_view name, F& value) {
        uintptr_t at = reinterpret_cast<uintptr_t>(&value), base = reinterpret_cast<uintptr_t>(src_);
        if (at < base || at + sizeof(F) > base + size_) return NotAMember(name);
        CopyValue(value, *reinterpret_cast<F*>(dst_ + (at - base)));
    }
    template <class T>
    void Action(std::string_view, void (T::*)()) {}

    template <class F>
    void CopyValue(const F& from, F& to);

private:
    template <class F>
    static constexpr bool NeedsFieldWalk() {
        if constexpr (detail::IsRef<F> || detail::HasFields<F>)
            return true;
        else if constexpr (detail::IsVector<F>)
            return NeedsFieldWalk<typename detail::VectorTraits<F>::Element>();
        else
            return false;
    }
    void NotAMember(std::string_view name);

    struct Entry {
        ObjectHandle source;
        Object* copy = nullptr;
    };
    std::vector<Entry> table_;  // open addressing, power-of-two size, empty slots have index 0
    size_t count_ = 0;
    const char* src_ = nullptr;
    char* dst_ = nullptr;
    size_t size_ = 0;
};

template <class F>
void FieldCopier::CopyValue(const F& from, F& to) {
    if constexpr (detail::IsRef<F>) {
        to = Remap(from);
    } else if constexpr (detail::IsVector<F>) {
        if constexpr (NeedsFieldWalk<F>()) {
            to.clear();
            to.resize(from.size());
            for (size_t i = 0; i < from.size(); ++i) CopyValue(from[i], to[i]);
        } else {
            to = from;
        }
    } else if constexpr (detail::HasFields<F>) {
        CopyFields(from, to);
    } else {
        to = from;
    }
}

namespace detail {

// What a registered type's fields accept, learned once at registration so that files can be checked
// on the loading thread without making any object.
struct FieldCheck {
    std::string name;
    void (*check)(const Json& value, ReadContext& ctx) = nullptr;  // null: not checkable ahead
};

template <class F>
void CheckValue(const Json& j, ReadContext& ctx) {
    F scratch{};
    ReadValue(j, scratch, ctx);
}

struct SchemaCollector {
    std::vector<FieldCheck>* out;
    template <class F>
    void Field(std::string_view name, F&) {
        FieldCheck check{std::string(name), nullptr};
        if constexpr (std::is_default_constructible_v<F>) check.check = &CheckValue<F>;
        out->push_back(std::move(check));
    }
    template <class T>
    void Action(std::string_view, void (T::*)()) {}
};

// Extra facts about a registered type, kept beside its ComponentType.
struct TypeExtras {
    std::vector<FieldCheck> fields;
    bool hasFieldList = false;
    // The type's `bool Validate(std::string& error) const`, run after a file's references are resolved.
    bool (*validate)(const Component&, std::string& error) = nullptr;
};
void SetTypeExtras(std::type_index type, TypeExtras extras);
// Null for types registered without Register<T> (ComponentTypeOf). Safe on any thread once start-up
// registration is over.
const TypeExtras* FindTypeExtras(std::type_index type);

// Checks a JSON object against a type's fields without making anything: unknown keys and value shapes.
void CheckFields(const TypeExtras& extras, const Json& object, std::string_view typeName, std::string_view skipKey,
                 ReadContext& ctx);

}  // namespace detail

}  // namespace platform
