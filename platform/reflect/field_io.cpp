/*
 * Does the untemplated work behind the field visitors: checking value shapes, wording errors, and
 * keeping the table that maps cloned objects to their copies. Reading functions share one
 * ReadContext, whose pointer follows the nesting and whose first error makes later steps stop
 * early. A reader is set up by Begin, runs the record's field list, then looks for keys that no
 * field claimed. In cloning, Map must have entered an object before a reference to it is copied,
 * or Find returns null and the reference keeps its old target.
 */
#include "platform/reflect/field_io.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/core/log.h"
#include "platform/reflect/asset.h"
#include "platform/reflect/content_path.h"
#include "platform/scene/component_type.h"

namespace platform {

namespace detail {

// Escapes in a single pass, so a '~' it has just written is not escaped again: the key "a/b~c" is
// appended as "/a~1b~0c".
void AppendPointer(std::string& pointer, std::string_view key) {
    pointer += '/';
    for (char c : key) {
        if (c == '~')
            pointer += "~0";
        else if (c == '/')
            pointer += "~1";
        else
            pointer += c;
    }
}

void AppendPointer(std::string& pointer, size_t index) {
    pointer += '/';
    pointer += std::to_string(index);
}

std::string Describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::string: {
            // A plain dump throws on broken UTF-8; the replace handler lets a bad string still be
            // described in an error message.
            std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
            if (s.size() > 42) s = s.substr(0, 38) + "...\"";
            return s;
        }
        default:
            return value.dump();
    }
}

std::string TypeNameOf(std::type_index type) {
    if (type == std::type_index(typeid(Transform))) return "Transform";
    if (const ComponentType* registered = ComponentRegistry::Find(type)) return registered->name;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

bool ReadColor(const Json& j, Color& value, ReadContext& ctx) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c));
                   });
        if (!hex) {
            ctx.Fail(fmt::format("expected a colour as [r, g, b, a] or \"#rrggbb\", got {}", Describe(j)));
            return false;
        }
        // Reached only when all characters after '#' are hex digits, so stoi cannot throw.
        // "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 because it has
        // seven characters.
        auto channel = [&](size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
        value = Color{channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
        return true;
    }
    if (!j.is_array()) {
        ctx.Fail(fmt::format("expected a colour as [r, g, b, a] or \"#rrggbb\", got {}", Describe(j)));
        return false;
    }
    // Alpha starts at 1, so a three-number array is opaque. Reading into a scratch array leaves
    // value untouched when an element is bad.
    float parts[4] = {0, 0, 0, 1};
    if (!ReadNumberArray(j, parts, 3, 4, ctx)) return false;
    value = Color{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

bool ReadEuler(const Json& j, glm::quat& value, ReadContext& ctx) {
    float parts[3] = {0, 0, 0};
    if (!ReadNumberArray(j, parts, 3, 3, ctx)) return false;
    value = EulerToQuat(glm::vec3(parts[0], parts[1], parts[2]));
    return true;
}

void ReadRefText(const Json& j, std::string& text, bool& isSet, ReadContext& ctx) {
    isSet = false;
    if (j.is_null()) return;
    if (!j.is_string())
        return ctx.Fail(fmt::format("expected a reference (a path, \"#id\" or null), got {}", Describe(j)));
    const std::string& s = j.get_ref<const std::string&>();
    if (s.empty()) return;
    if (s[0] == '#') {
        if (s.size() == 1) return ctx.Fail("empty id in reference \"#\"");
    } else {
        // The prefix is stripped first because the loop refuses "." as a part: "./Body/Mesh" is
        // checked as "Body/Mesh", and a lone "." or "./" leaves nothing to check.
        std::string_view rest = s;
        if (rest == "." || rest == "./")
            rest = {};
        else if (rest.starts_with("./"))
            rest.remove_prefix(2);
        if (!rest.empty()) {
            ForEachPathPart(rest, [&](std::string_view part) {
                if (part.empty())
                    ctx.Fail(fmt::format("empty name in reference path {}", Describe(j)));
                else if (part == "." || part == "..")
                    ctx.Fail(
                        fmt::format("reference paths go down from a root or \"./\"; {} has \"{}\"", Describe(j), part));
                return !ctx.failed();
            });
            if (ctx.failed()) return;
        }
    }
    text = s;
    isSet = true;
}

Json FloatJson(double value, bool single) {
    if (!std::isfinite(value)) return Json(nullptr);
    // The shortest text that reads back as the same float, so 0.1f is saved as 0.1, not 0.100000001.
    std::string text = single ? fmt::format("{}", static_cast<float>(value)) : fmt::format("{}", value);
    return Json(std::strtod(text.c_str(), nullptr));
}

// True with an empty path means no asset was named (null or ""), so callers must look at path as
// well as the result. The name rule comes before the lookup, so AssetExists is not asked about a
// malformed name.
bool CheckAssetPath(const Json& j, std::string_view kind, std::string& path, ReadContext& ctx) {
    path.clear();
    if (j.is_null()) return true;
    if (!j.is_string()) {
        ctx.Fail(fmt::format("expected the path of a {} file (or null), got {}", kind, Describe(j)));
        return false;
    }
    const std::string& text = j.get_ref<const std::string&>();
    if (text.empty()) return true;
    if (!ValidContentName(text)) {
        ctx.Fail(BadContentNameMessage(std::string(kind) + " path", text));
        return false;
    }
    std::string where, why;
    if (ctx.assets && !ctx.assets->AssetExists(text, where, why)) {
        ctx.Fail(fmt::format("no {} \"{}\" ({}: {})", kind, text, where, why));
        return false;
    }
    path = text;
    return true;
}

void CheckFields(const ComponentType& type, const Json& object, std::string_view skipKey, ReadContext& ctx) {
    if (!object.is_object()) return ctx.Fail(fmt::format("expected an object, got {}", Describe(object)));
    // The pointer is cut back to this length after each key, even a bad one; Fail has copied it
    // into the message by then.
    size_t mark = ctx.pointer.size();
    for (auto it = object.begin(); it != object.end() && !ctx.failed(); ++it) {
        const std::string& key = it.key();
        if ((!skipKey.empty() && key == skipKey) || key.starts_with("//")) continue;  // comments
        AppendPointer(ctx.pointer, key);
        auto field = std::find_if(type.fields.begin(), type.fields.end(),
                                  [&](const ComponentField& f) { return f.name == key; });
        if (field == type.fields.end())
            ctx.Fail(fmt::format("{} has no field \"{}\"", type.name, key));
        else if (field->check)
            field->check(reinterpret_cast<const FileValue&>(it.value()), ctx);
        ctx.pointer.resize(mark);
    }
}

}  // namespace detail

void ReadContext::Fail(std::string_view what) {
    if (failed()) return;
    if (pointer.empty())
        error = fmt::format("{}: {}", file, what);
    else
        error = fmt::format("{}: {}: {}", file, pointer, what);
}

// --- FieldReader ---

void FieldReader::Begin(std::span<const Layer> layers, std::string_view typeName, std::string_view skipKey) {
    // Only views are stored, so the layers and names must outlive the read. An earlier error
    // stays, and ReadFields does nothing until ClearError is called.
    layers_ = layers;
    typeName_ = typeName;
    skipKey_ = skipKey;
}

// Must run after the field list, which puts each name it visits in seen_, whether or not a layer
// has it. Keys hidden by a later layer are checked too.
void FieldReader::CheckUnknownKeys() {
    for (const Layer& layer : layers_) {
        size_t known = 0;
        for (auto it = layer.object->begin(); it != layer.object->end(); ++it) {
            const std::string& key = it.key();
            bool isSkip = (!skipKey_.empty() && key == skipKey_) || key.starts_with("//");
            if (isSkip || std::find(seen_.begin(), seen_.end(), std::string_view(key)) != seen_.end()) {
                ++known;
                continue;
            }
            ctx_->file = layer.file;
            ctx_->pointer.assign(layer.pointer);
            detail::AppendPointer(ctx_->pointer, key);
            ctx_->Fail(fmt::format("{} has no field \"{}\"", typeName_, key));
            return;
        }
    }
}

bool FieldReader::Read(Component& component, const ComponentType& type, std::span<const Layer> layers,
                       std::string_view skipKey) {
    Begin(layers, type.name, skipKey);
    if (type.read) {
        type.read(component, *this);
    } else {
        // With no Fields to run, ReadFields only checks that each layer is an object, then refuses
        // keys other than skipKey and "//" comments.
        struct NoFields {};
        NoFields none;
        ReadFields(none);
    }
    return ok();
}

// --- FieldWriter ---

std::string FieldWriter::NameOf(const GameObject& object) const { return namer_ ? namer_(object) : ObjectPath(object); }

// --- FieldCopier ---

namespace {
// Multiplying by an odd number keeps the low bits one to one, so a run of consecutive indices
// starts at different slots under the mask.
inline size_t HashIndex(uint32_t index) { return static_cast<size_t>(index) * 2654435761u; }
}  // namespace

void FieldCopier::Reserve(size_t count) {
    // Probing masks with size - 1, so the size must be a power of two; a count of 100 gives 256.
    size_t wanted = 16;
    while (wanted < count * 2) wanted *= 2;
    // A table over eight times the wanted size is rebuilt smaller, since Clear fills every slot.
    // The next test keeps a shrink from going below twice the entries held.
    if (table_.size() >= wanted && table_.size() <= wanted * 8) return;
    if (wanted < count_ * 2) return;
    std::vector<Entry> old;
    old.swap(table_);
    table_.assign(wanted, Entry{});
    count_ = 0;
    for (const Entry& e : old) {
        if (e.source.index == 0) continue;
        size_t mask = table_.size() - 1;
        for (size_t i = HashIndex(e.source.index) & mask;; i = (i + 1) & mask) {
            if (table_[i].source.index == 0) {
                table_[i] = e;
                ++count_;
                break;
            }
        }
    }
}

void FieldCopier::Map(const Object& source, Object& copy) {
    // Growing before the probe keeps the table at most half full, so the loop meets an empty slot
    // and ends. A ninth entry in 16 slots calls Reserve(18), which makes 64.
    if ((count_ + 1) * 2 > table_.size()) Reserve(std::max<size_t>(16, (count_ + 1) * 2));
    ObjectHandle key = source.handle();
    size_t mask = table_.size() - 1;
    for (size_t i = HashIndex(key.index) & mask;; i = (i + 1) & mask) {
        Entry& e = table_[i];
        if (e.source.index == 0) {
            e = Entry{key, &copy};
            ++count_;
            return;
        }
        if (e.source == key) {
            e.copy = &copy;
            return;
        }
    }
}

Object* FieldCopier::Find(ObjectHandle source) const {
    if (count_ == 0 || source.index == 0) return nullptr;
    size_t mask = table_.size() - 1;
    for (size_t i = HashIndex(source.index) & mask;; i = (i + 1) & mask) {
        const Entry& e = table_[i];
        // Entries are not removed one by one, so the first empty slot on the probe path proves the
        // source was not mapped.
        if (e.source.index == 0) return nullptr;
        if (e.source == source) return e.copy;
    }
}

void FieldCopier::Clear() {
    if (count_ == 0) return;
    std::fill(table_.begin(), table_.end(), Entry{});
    count_ = 0;
}

// Only logs: the clone goes on with its other fields.
void FieldCopier::NotAMember(std::string_view name) {
    Log::ErrorF("clone: field \"{}\" is not a member of its record, so it cannot be copied; list members only", name);
}

}  // namespace platform
