// Field lists at work: the visitors a component's `template <class V> void Fields(V& v)` is run with.
//
//   FieldReader  JSON objects -> fields. Used by the scene builder and for any JSON-backed record.
//   FieldWriter  fields -> JSON, in the same shapes the reader accepts (saving, debug dumps).
//   FieldCopier  fields of one object -> the same fields of a fresh clone, remapping references that
//                point into the cloned subtree (platform::Instantiate).
// Each of them hands every value to its type's FieldCodec (field_codec.h, included at the end of this
// file): the codecs know the shapes, the visitors know records, layers, pointers and errors.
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
#pragma once

#include <fmt/format.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/enum_names.h"
#include "platform/scene/game_object.h"

namespace platform {

// JSON as scene files hold it: keys keep their file order, so messages and saved files follow it.
using Json = nlohmann::ordered_json;

// How one C++ type is read, written and copied: see field_codec.h.
template <class T>
struct FieldCodec {
    static constexpr bool kMissing = true;
};

class AssetSource;  // asset.h
class FieldReader;
class FieldWriter;
class FieldCopier;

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

// What a codec's Read sees besides the value: where the value is, where errors go, and where the
// references and asset paths it meets are sent.
struct ReadContext {
    std::vector<PendingRef>* refs = nullptr;  // null: check references' shape only
    const AssetSource* assets = nullptr;      // null: check asset paths' shape only
    std::string error;
    std::string_view file;  // of the value being read
    std::string pointer;    // of the value being read
    const void* context = nullptr;
    bool failed() const { return !error.empty(); }
    // Records "<file>: <pointer>: <what>" unless an earlier error is already there.
    void Fail(std::string_view what);
    // Reads element `index` of an array into `value` with its codec, the pointer pointing at it meanwhile.
    template <class F>
    void ReadElement(const Json& element, size_t index, F& value);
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

template <class T>
concept HasCodec = !requires {
    FieldCodec<T>::kMissing;
};

template <class T>
concept HasCodecCopy = requires(const T& from, T& to, FieldCopier& c) {
    FieldCodec<T>::Copy(from, to, c);
};

template <class T>
inline constexpr bool AlwaysFalse = false;

// Appends "/key" to a JSON pointer, escaping '~' and '/' as the pointer syntax wants.
void AppendPointer(std::string& pointer, std::string_view key);
void AppendPointer(std::string& pointer, size_t index);
// A short description of a JSON value for messages: "far" (quoted), 12, true, null, an array, an object.
std::string Describe(const Json& value);
// The name a reference target type goes by in messages.
std::string TypeNameOf(std::type_index type);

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
    explicit FieldReader(std::vector<PendingRef>* refs = nullptr, const AssetSource* assets = nullptr) {
        own_.refs = refs;
        own_.assets = assets;
    }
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
    // Reads the keys of `object` that the record lists and leaves every other key to the caller (a
    // record sharing its JSON object with other keys, as an object's header does). False on error.
    template <class R>
    bool ReadListed(R& record, const Json& object, std::string_view file, std::string_view pointer) {
        Layer layer{&object, file, pointer, nullptr};
        Begin(std::span<const Layer>(&layer, 1), {}, {});
        checkUnknown_ = false;
        ReadFields(record);
        checkUnknown_ = true;
        return ok();
    }
    // Reads a component through its registered type (ComponentType::read). False on error, or when the
    // type has no field list but the layers hold fields.
    bool Read(Component& component, const ComponentType& type, std::span<const Layer> layers,
              std::string_view skipKey = {});

    // A nested record inside a value being read: what the codec of records calls.
    template <class R>
    static void ReadRecord(const Json& j, R& record, ReadContext& ctx);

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
    explicit FieldReader(ReadContext& shared) : ctx_(&shared) {}
    void Begin(std::span<const Layer> layers, std::string_view typeName, std::string_view skipKey);
    void CheckUnknownKeys();

    ReadContext own_;
    ReadContext* ctx_ = &own_;
    std::span<const Layer> layers_;
    Layer single_;  // the layer of a nested record
    std::string_view typeName_;
    std::string_view skipKey_;
    bool checkUnknown_ = true;
    std::vector<std::string_view> seen_;  // field names visited (they are the literals of Fields)
};

template <class F>
void ReadContext::ReadElement(const Json& element, size_t index, F& value) {
    size_t mark = pointer.size();
    detail::AppendPointer(pointer, index);
    FieldCodec<F>::Read(element, value, *this);
    pointer.resize(mark);
}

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
    if (!ctx_->failed() && checkUnknown_) CheckUnknownKeys();
}

template <class F>
void FieldReader::Field(std::string_view name, F& value) {
    static_assert(detail::HasCodec<F>, "no FieldCodec for this field type (see platform/reflect/field_codec.h)");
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
        FieldCodec<F>::Read(*it, value, *ctx_);
        return;
    }
}

template <class R>
void FieldReader::ReadRecord(const Json& j, R& record, ReadContext& ctx) {
    FieldReader nested(ctx);
    std::string pointer = ctx.pointer;  // the nested reader rewrites ctx.pointer per field
    nested.single_ = Layer{&j, ctx.file, pointer, ctx.context};
    nested.layers_ = std::span<const Layer>(&nested.single_, 1);
    nested.typeName_ = "this record";
    nested.ReadFields(record);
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

    // One value in file form, through its codec.
    template <class F>
    Json Value(const F& value) const {
        static_assert(detail::HasCodec<F>, "no FieldCodec for this field type (see platform/reflect/field_codec.h)");
        return FieldCodec<F>::Write(value, *this);
    }
    // A nested record as an object of its fields, with this writer's namer.
    template <class R>
    Json Record(const R& record) const {
        Json o = Json::object();
        FieldWriter nested(o, namer_);
        nested.WriteFields(record);
        return o;
    }

    std::string NameOf(const GameObject& object) const;

private:
    Json* out_;
    Namer namer_;
};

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

    // One value through its codec's Copy; a codec without one is copied by assignment.
    template <class F>
    void CopyValue(const F& from, F& to) {
        static_assert(detail::HasCodec<F>, "no FieldCodec for this field type (see platform/reflect/field_codec.h)");
        if constexpr (detail::HasCodecCopy<F>)
            FieldCodec<F>::Copy(from, to, *this);
        else
            to = from;
    }

private:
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

namespace detail {

// ComponentField::check for a field of type F: reads the value into a scratch F and drops it.
template <class F>
void CheckValue(const FileValue& value, ReadContext& ctx) {
    F scratch{};
    FieldCodec<F>::Read(reinterpret_cast<const Json&>(value), scratch, ctx);
}

// Collects a type's field list into ComponentType::fields, at registration.
struct SchemaCollector {
    std::vector<ComponentField>* out;
    template <class F>
    void Field(std::string_view name, F&) {
        ComponentField field{std::string(name), nullptr};
        if constexpr (std::is_default_constructible_v<F>) field.check = &CheckValue<F>;
        out->push_back(std::move(field));
    }
    template <class T>
    void Action(std::string_view, void (T::*)()) {}
};

// Checks a JSON object against a type's fields without making anything: unknown keys and value shapes.
// A type without a field list takes no keys but `skipKey` and comments.
void CheckFields(const ComponentType& type, const Json& object, std::string_view skipKey, ReadContext& ctx);

}  // namespace detail

}  // namespace platform

#include "platform/reflect/field_codec.h"
