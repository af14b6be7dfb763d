/*
 * Turns JSON scene and prefab files into SceneData, builds live objects from that data, and writes
 * a scene back as JSON. Parsing runs from FileSceneSource through Parser, which expands prefab
 * instances by copying their trees and shifting indexes, so the result is one flat list of
 * objects, parents first. Component values stay in the JSON documents that SceneData keeps, and
 * the descriptions point into them. BuildObjects makes the objects and reads those values, then
 * binds references between objects, then validates, since a reference may name an object made
 * later. Failures come back as false or null with a message.
 */
#include "platform/scenefile/scene_file.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>

#include "platform/core/log.h"
#include "platform/scene/component_type.h"
#include "platform/scene/scene.h"

namespace platform {

namespace {

using Doc = SceneData::Doc;
using Layer = SceneData::Layer;
using ComponentDesc = SceneData::ComponentDesc;
using ObjectDesc = SceneData::ObjectDesc;
using Scope = SceneData::Scope;

// Deepest nesting of objects a file (with its prefabs expanded) may have. Parsing and activation walk the
// hierarchy recursively, so an absurdly deep file would otherwise overflow the stack; real scenes stay
// within a dozen levels.
constexpr int kMaxDepth = 256;

// Keys starting with "//" are comments, wherever a file has an object of keys.
bool IsComment(std::string_view key) { return key.starts_with("//"); }

// Checks a scene or prefab name before it becomes part of a file path. The name is split at '/',
// and each part must be non-empty, made of the listed ASCII characters, and not "." or "..", so it
// cannot climb out of its folder. "props/crate.v2" passes as "props" and "crate.v2";
// "props//crate" fails on the empty part in the middle.
bool ValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.' || c == ' ';
            if (!ok) return false;
        }
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string BadNameMessage(std::string_view kind, std::string_view name) {
    return fmt::format("\"{}\" is not a valid {} name (letters, digits, '_', '-', '.', ' ', and '/' between folders)",
                       name, kind);
}

// A part of a SceneData under construction: a scene file, or one prefab file expanded once.
struct Tree {
    // Parents come before their children. CheckDepth and BuildObjects go through the list once and
    // rely on that order.
    std::vector<ObjectDesc> objects;
    // Index 0 is the tree's own scope; AppendTree puts the scopes of placed prefabs after it.
    std::vector<Scope> scopes;
};

// Copies `src` into `dst` as a subtree under `parent` (-1: a new root). Returns the root's index.
int AppendTree(Tree& dst, const Tree& src, int parent) {
    // Indexes inside `src` count from its own start, so all of them move by what `dst` already
    // holds. With 5 objects and 2 scopes in `dst`, the root of `src` lands at 5, its object 1 at
    // 6, and its scope 0 becomes scope 2.
    int offO = static_cast<int>(dst.objects.size());
    int offS = static_cast<int>(dst.scopes.size());
    dst.objects.reserve(dst.objects.size() + src.objects.size());
    for (const ObjectDesc& o : src.objects) {
        ObjectDesc c = o;
        // Only a root of `src` takes the new parent; the others keep their place relative to the
        // copied root.
        c.parent = o.parent < 0 ? parent : o.parent + offO;
        for (int& child : c.children) child += offO;
        for (ComponentDesc& comp : c.components)
            for (Layer& layer : comp.layers) {
                // The JSON and document pointers of a layer are copied as they are, since the
                // copies share the parsed text. Only its indexes into this tree move, and a
                // negative base (no start for "./" paths) must stay negative.
                layer.scope += offS;
                if (layer.base >= 0) layer.base += offO;
            }
        dst.objects.push_back(std::move(c));
    }
    // The scopes come along so that names and ids used inside the prefab are still looked up among
    // the objects of this copy, not in the file that places it.
    for (const Scope& s : src.scopes) {
        Scope c = s;
        for (auto& [name, index] : c.roots) index += offO;
        for (auto& [id, index] : c.ids) index += offO;
        if (c.base >= 0) c.base += offO;
        dst.scopes.push_back(std::move(c));
    }
    // The link from the parent down is made here, because `src` knows nothing of its new parent.
    // The returned index stands for the whole subtree, so the root must be the first object of
    // `src`.
    if (parent >= 0) dst.objects[static_cast<size_t>(parent)].children.push_back(offO);
    return offO;
}

// Keys of a plain object. An entry with "prefab" goes to ParseInstance before this list is used,
// so "overrides" or "repeat" without "prefab" is reported as unknown. The views point at string
// literals, which live as long as the program.
const std::set<std::string_view>& ObjectKeys() {
    static const std::set<std::string_view> keys = {"name",     "id",       "tag",   "layer",      "active",
                                                    "position", "rotation", "scale", "components", "children"};
    return keys;
}
const std::set<std::string_view>& InstanceKeys() {
    static const std::set<std::string_view> keys = {"prefab",   "name",      "id",       "tag",   "layer",
                                                    "active",   "position",  "rotation", "scale", "components",
                                                    "children", "overrides", "repeat"};
    return keys;
}

// Joins the keys for an error message. The set is sorted, so the list reads alphabetically,
// whatever order it was written in.
std::string KeyList(const std::set<std::string_view>& keys) {
    std::string out;
    for (std::string_view k : keys) {
        if (!out.empty()) out += ", ";
        out += k;
    }
    return out;
}

// Reads one scene or prefab with all the prefabs it names. The methods return false or null on
// failure and leave the message in `error`; the caller stops there, so a Parser serves for one
// attempt. The trees in its prefab cache die with it, while the documents live on in the SceneData
// given to the constructor.
class Parser {
public:
    Parser(const FileSceneSource& source, SceneData& out) : source_(source), out_(out) {}

    std::string error;

    const Doc* Load(const std::string& path) {
        std::string text, readError;
        if (!source_.ReadText(path, text, readError)) {
            error = fmt::format("{}: {}", path, readError);
            return nullptr;
        }
        return ParseText(path, text);
    }

    const Doc* ParseText(const std::string& path, const std::string& text) {
        // The document is held by shared_ptr, so its address stays put while `docs` grows. That
        // matters because layers keep raw pointers to it and into its JSON, which must not be
        // changed or moved after this.
        auto doc = std::make_shared<Doc>();
        doc->path = path;
        try {
            doc->json = Json::parse(text);
        } catch (const Json::parse_error& e) {
            // Only syntax errors are handled here, with the position worked out again from the
            // byte offset. Other exceptions travel up to ParseWith.
            error = fmt::format("{}: {}: invalid JSON: {}", path, LineColumn(text, e.byte), Reason(e.what()));
            return nullptr;
        }
        // A document joins the SceneData only once its text has parsed.
        out_.docs.push_back(doc);
        return doc.get();
    }

    // Parses a whole file into `tree`: scopes[0] is the file's own. A prefab file has exactly one root.
    bool ParseFile(const Doc& doc, Tree& tree, bool prefab) {
        const Json& top = doc.json;
        if (!top.is_object())
            return Fail(doc, "", fmt::format("expected an object with \"objects\", got {}", detail::Describe(top)));
        for (auto it = top.begin(); it != top.end(); ++it)
            if (it.key() != "objects" && !IsComment(it.key()))
                return Fail(doc, Ptr("", it.key()), "unknown key (a file has \"objects\" only)");
        auto objects = top.find("objects");
        if (objects == top.end()) return Fail(doc, "", "missing \"objects\"");
        if (!objects->is_array()) return Fail(doc, "/objects", Expected("an array", *objects));
        if (prefab && objects->size() != 1)
            return Fail(doc, "/objects",
                        fmt::format("a prefab has exactly one root object, this one has {}", objects->size()));
        // The file's own scope has to exist before its first object is parsed, since ids are added
        // to it along the way. Prefabs placed in the file append their scopes behind it.
        tree.scopes.emplace_back();
        // A prefab's "./" paths start at its root, which is the first object made.
        if (prefab) tree.scopes[0].base = 0;
        // Ids must be unique within one file, not across files. A prefab met while this file is
        // being read pushes its own map and pops it at the end, so the same id may be used in
        // both.
        ids_.emplace_back();
        int scope = 0;
        for (size_t i = 0; i < objects->size(); ++i) {
            std::vector<int> tops;
            if (!ParseObject(doc, (*objects)[i], Ptr("/objects", i), tree, -1, scope, tops)) return false;
            // A prefab's root may itself be an instance of another prefab, and that instance may
            // have a "repeat". A count of [1, 1, 1] makes one object and passes; [2, 1, 1] makes
            // two and is refused, because a prefab is placed through its single root.
            if (prefab && tops.size() != 1) return Fail(doc, Ptr("/objects", i), "a prefab's root cannot repeat");
            // Roots are recorded by name for path lookups. Several may have the same name; Resolve
            // tries them in this order.
            for (int t : tops) tree.scopes[0].roots.emplace_back(tree.objects[static_cast<size_t>(t)].name, t);
        }
        ids_.pop_back();
        return true;
    }

    // The expanded tree of a prefab, parsed once per SceneData.
    // `from` is the file naming it (null when asked for directly).
    const Tree* Prefab(const std::string& name, const Doc* from, const std::string& pointer) {
        // A prefab enters the cache when it is fully parsed, so a hit is a finished tree. One that
        // is still being parsed is caught by the loop below instead.
        if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second.get();
        // `expanding_` holds the prefabs being parsed now, outermost first. If "a" places "b" and
        // "b" places "a", the name is found at index 0 and the message shows "a -> b -> a". The
        // list has entries only during a nested call, and those pass `from`, so it can be
        // dereferenced here.
        for (size_t i = 0; i < expanding_.size(); ++i) {
            if (expanding_[i] != name) continue;
            std::string chain;
            for (size_t k = i; k < expanding_.size(); ++k) chain += expanding_[k] + " -> ";
            Fail(*from, pointer, fmt::format("prefab \"{}\" includes itself ({}{})", name, chain, name));
            return nullptr;
        }
        std::string path = source_.PrefabPath(name);
        std::string text, readError;
        if (!source_.ReadText(path, text, readError)) {
            if (from)
                Fail(*from, pointer, fmt::format("no prefab \"{}\" ({}: {})", name, path, readError));
            else
                error = fmt::format("{}: {}", path, readError);
            return nullptr;
        }
        const Doc* doc = ParseText(path, text);
        if (!doc) return nullptr;
        // The name is on the list just while its file is parsed. Taking it off afterwards lets
        // another branch place the same prefab without being reported as a cycle.
        expanding_.push_back(name);
        auto tree = std::make_unique<Tree>();
        bool ok = ParseFile(*doc, *tree, true);
        expanding_.pop_back();
        // The test on the path picks the call whose own file has the fault. When the fault is in a
        // prefab nested deeper, the message starts with that file's path and the outer calls leave
        // it alone.
        if (!ok) {
            // Say where the prefab was used, once, when the fault is in the prefab's own file.
            if (from && error.starts_with(path + ":") && error.find(" (used at ") == std::string::npos)
                error += fmt::format(" (used at {}: {})", from->path, pointer);
            return nullptr;
        }
        // The map owns the tree through a unique_ptr, so this pointer stays valid when later
        // prefabs are added. ParseInstance relies on that, as it goes on using the tree while it
        // parses children that may name new prefabs.
        const Tree* result = tree.get();
        prefabs_.emplace(name, std::move(tree));
        return result;
    }

private:
    // Keeps the first error, which is the closest to the cause, and returns false so that a caller
    // can write `return Fail(...)`. An empty pointer means the whole file and is left out of the
    // message.
    bool Fail(const Doc& doc, std::string_view pointer, std::string_view what) {
        if (error.empty())
            error = pointer.empty() ? fmt::format("{}: {}", doc.path, what)
                                    : fmt::format("{}: {}: {}", doc.path, pointer, what);
        return false;
    }
    static std::string Ptr(std::string_view base, std::string_view key) {
        std::string p(base);
        detail::AppendPointer(p, key);
        return p;
    }
    static std::string Ptr(std::string_view base, size_t index) {
        std::string p(base);
        detail::AppendPointer(p, index);
        return p;
    }
    static std::string Expected(std::string_view what, const Json& got) {
        return fmt::format("expected {}, got {}", what, detail::Describe(got));
    }
    static std::string LineColumn(const std::string& text, size_t byte) {
        // nlohmann counts the byte after the fault; step back onto it.
        size_t at = byte > 0 ? std::min(byte - 1, text.size()) : 0;
        int line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return fmt::format("line {}, column {}", line, column);
    }
    static std::string Reason(std::string_view what) {
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." -> "syntax error ..."
        size_t column = what.find("column ");
        // The library's own position is cut off because ParseText has already put one in front.
        // Without a "column " part, only the bracketed prefix goes; without that either, the text
        // is kept whole.
        if (column != std::string_view::npos) {
            size_t colon = what.find(": ", column);
            if (colon != std::string_view::npos) return std::string(what.substr(colon + 2));
        }
        size_t bracket = what.find("] ");
        return std::string(bracket == std::string_view::npos ? what : what.substr(bracket + 2));
    }

    bool ReadVec3(const Doc& doc, const Json& j, const std::string& pointer, glm::vec3& out) {
        // The number reader reports through its own context, so the file and pointer are handed
        // over first and its message is copied back, unless an earlier error is already there.
        detail::ReadContext ctx;
        ctx.file = doc.path;
        ctx.pointer = pointer;
        float parts[3];
        if (!detail::ReadNumberArray(j, parts, 3, 3, ctx)) {
            if (error.empty()) error = ctx.error;
            return false;
        }
        out = glm::vec3(parts[0], parts[1], parts[2]);
        return true;
    }

    // Reads the keys an object and a prefab instance share. `o` is already in the tree.
    bool ParseCommon(const Doc& doc, const Json& j, const std::string& pointer, ObjectDesc& o) {
        // A missing key leaves the value that `o` came with. For a plain object that is the
        // default of ObjectDesc; for an instance it is the value of the prefab's root, so an
        // instance with just "position" keeps the prefab's tag, layer, rotation and scale. Both
        // callers pass a local description and put its values in the tree afterwards.
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) return Fail(doc, Ptr(pointer, "tag"), Expected("a string", *it));
            o.tag = it->get<std::string>();
        }
        if (auto it = j.find("layer"); it != j.end()) {
            // The type is tested before the value is read, so 3.5 or "3" is refused and not
            // converted. A number too large for a signed 64-bit integer comes out negative and
            // fails the range check.
            if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
                return Fail(doc, Ptr(pointer, "layer"), Expected("a layer number 0..31", *it));
            o.layer = it->get<int>();
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) return Fail(doc, Ptr(pointer, "active"), Expected("true or false", *it));
            o.active = it->get<bool>();
        }
        if (auto it = j.find("position"); it != j.end())
            if (!ReadVec3(doc, *it, Ptr(pointer, "position"), o.position)) return false;
        if (auto it = j.find("rotation"); it != j.end())
            if (!ReadVec3(doc, *it, Ptr(pointer, "rotation"), o.euler)) return false;
        if (auto it = j.find("scale"); it != j.end())
            if (!ReadVec3(doc, *it, Ptr(pointer, "scale"), o.scale)) return false;
        return true;
    }

    bool CheckKeys(const Doc& doc, const Json& j, const std::string& pointer, const std::set<std::string_view>& allowed,
                   std::string_view what) {
        // Refusing unknown keys turns a misspelt one, such as "postion", into an error instead of
        // a value that is silently ignored. Checking stops at the first.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (IsComment(key) || allowed.count(key)) continue;
            return Fail(doc, Ptr(pointer, key), fmt::format("unknown key ({} has {})", what, KeyList(allowed)));
        }
        return true;
    }

    bool ParseName(const Doc& doc, const Json& j, const std::string& pointer, std::string& name) {
        if (!j.is_string() || j.get_ref<const std::string&>().empty())
            return Fail(doc, pointer, Expected("a non-empty string", j));
        name = j.get<std::string>();
        // Paths are split at '/', in references as well as in override keys, so an object with one
        // in its name could not be reached.
        if (name.find('/') != std::string::npos) return Fail(doc, pointer, "a name cannot contain '/' (paths use it)");
        return true;
    }

    bool AddId(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int scope, int object) {
        if (!j.is_string() || j.get_ref<const std::string&>().empty())
            return Fail(doc, pointer, Expected("a non-empty string", j));
        const std::string& id = j.get_ref<const std::string&>();
        // The map on top belongs to the file being read. A prefab's map is already popped when
        // ParseInstance adds the instance's id, so that id counts for the file that places the
        // prefab. The stored pointer tells a duplicate where the first one is.
        auto& seen = ids_.back();
        if (auto it = seen.find(id); it != seen.end())
            return Fail(doc, pointer, fmt::format("duplicate id \"{}\" (first at {})", id, it->second));
        seen.emplace(id, pointer);
        // The index goes into the scope of the file, where Resolve looks up "#id" references.
        tree.scopes[static_cast<size_t>(scope)].ids.emplace_back(id, object);
        return true;
    }

    // Checks one component entry and returns its type through `type`.
    bool ParseComponent(const Doc& doc, const Json& j, const std::string& pointer, ComponentDesc& out, int scope,
                        int base) {
        if (!j.is_object()) return Fail(doc, pointer, Expected("a component object with a \"type\"", j));
        auto typeIt = j.find("type");
        if (typeIt == j.end()) return Fail(doc, pointer, "missing \"type\"");
        if (!typeIt->is_string()) return Fail(doc, Ptr(pointer, "type"), Expected("a component type name", *typeIt));
        const std::string& typeName = typeIt->get_ref<const std::string&>();
        const ComponentType* type = ComponentRegistry::Find(typeName);
        if (!type) return Fail(doc, Ptr(pointer, "type"), fmt::format("unknown component type \"{}\"", typeName));
        // AddComponent is not meant for a Transform here: BuildObjects takes the one each object
        // already has and sets it from the object's own keys.
        if (type->cppType == typeid(Transform))
            return Fail(doc, Ptr(pointer, "type"),
                        "every object has its Transform; set \"position\", \"rotation\" and \"scale\" instead");
        // A type may be registered without a way to create it. Refusing it now gives an error that
        // points at the entry, before an object is made.
        if (!type->create)
            return Fail(doc, Ptr(pointer, "type"), fmt::format("component type \"{}\" cannot be created", typeName));
        // The fields are checked while parsing but read into a component only in BuildObjects, so
        // a bad value is reported with nothing built yet.
        if (!CheckFieldValues(doc, j, pointer, *type, "type")) return false;
        out.type = type;
        out.doc = &doc;
        out.pointer = pointer;
        // The entry itself is the first layer; overrides from instances are added behind it.
        // `scope` and `base` go along because they decide where the references written in this
        // entry are looked up, whichever tree the component is copied into.
        out.layers.push_back(Layer{&j, &doc, pointer, scope, base});
        return true;
    }

    bool CheckFieldValues(const Doc& doc, const Json& j, const std::string& pointer, const ComponentType& type,
                          std::string_view skipKey) {
        detail::ReadContext ctx;
        ctx.file = doc.path;
        ctx.pointer = pointer;
        // With a field list the whole check is left to CheckFields. `skipKey` is the one key that
        // is not a field: "type" in a component entry, and nothing in an override, whose type
        // stands in its key.
        if (const detail::TypeExtras* extras = detail::FindTypeExtras(type.cppType)) {
            detail::CheckFields(*extras, j, type.name, skipKey, ctx);
        } else {
            // Known only through ComponentTypeOf: no field list to check against, so no fields allowed.
            for (auto it = j.begin(); it != j.end(); ++it)
                if (it.key() != skipKey && !IsComment(it.key())) {
                    ctx.pointer = Ptr(pointer, it.key());
                    ctx.Fail(fmt::format("{} has no field \"{}\"", type.name, it.key()));
                    break;
                }
        }
        if (ctx.failed()) {
            if (error.empty()) error = ctx.error;
            return false;
        }
        return true;
    }

    bool ParseComponents(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int object, int scope,
                         int base) {
        if (!j.is_array()) return Fail(doc, pointer, Expected("an array of components", j));
        for (size_t i = 0; i < j.size(); ++i) {
            ComponentDesc c;
            if (!ParseComponent(doc, j[i], Ptr(pointer, i), c, scope, base)) return false;
            // Components are added in file order. On an instance they go behind the ones from the
            // prefab, so component indexes found in the prefab's tree still fit the copy.
            tree.objects[static_cast<size_t>(object)].components.push_back(std::move(c));
        }
        return true;
    }

    bool ParseChildren(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int object, int scope) {
        if (!j.is_array()) return Fail(doc, pointer, Expected("an array of objects", j));
        for (size_t i = 0; i < j.size(); ++i) {
            // The list is dropped because the children have linked themselves to their parent by
            // the time ParseObject returns. ParseFile is the caller that needs it, to record the
            // roots.
            std::vector<int> tops;
            if (!ParseObject(doc, j[i], Ptr(pointer, i), tree, object, scope, tops)) return false;
        }
        return true;
    }

    // Parses one object entry (plain or a prefab instance) under `parent`; `tops` gets the objects it made
    // at that level (several for a repeated instance).
    bool ParseObject(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int parent, int scope,
                     std::vector<int>& tops) {
        if (!j.is_object()) return Fail(doc, pointer, Expected("an object", j));
        // The count runs on through prefab files, since a prefab parsed for the first time is
        // parsed inside the object that names it. At 256 open objects the next one down is
        // refused. A prefab taken from the cache adds nothing here, which is why CheckDepth looks
        // at the expanded tree as well.
        if (depth_ >= kMaxDepth) return Fail(doc, pointer, fmt::format("objects nested deeper than {}", kMaxDepth));
        ++depth_;
        // Undoes the increment on each way out of the function, including the early returns and an
        // exception.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        if (j.contains("prefab")) return ParseInstance(doc, j, pointer, tree, parent, scope, tops);
        if (!CheckKeys(doc, j, pointer, ObjectKeys(), "an object")) return false;
        auto nameIt = j.find("name");
        if (nameIt == j.end()) return Fail(doc, pointer, "missing \"name\"");
        ObjectDesc o;
        if (!ParseName(doc, *nameIt, Ptr(pointer, "name"), o.name)) return false;
        if (!ParseCommon(doc, j, pointer, o)) return false;
        // The object goes into the tree before its children are parsed, which is what puts parents
        // first. From here on it is reached by index: parsing children grows the vector, and a
        // reference into it could be left dangling.
        o.parent = parent;
        int index = static_cast<int>(tree.objects.size());
        tree.objects.push_back(std::move(o));
        if (parent >= 0) tree.objects[static_cast<size_t>(parent)].children.push_back(index);
        tops.push_back(index);
        if (auto it = j.find("id"); it != j.end())
            if (!AddId(doc, *it, Ptr(pointer, "id"), tree, scope, index)) return false;
        // "./" paths in a plain object start where the file's scope says, which is the root in a
        // prefab file.
        int base = tree.scopes[static_cast<size_t>(scope)].base;
        if (auto it = j.find("components"); it != j.end())
            if (!ParseComponents(doc, *it, Ptr(pointer, "components"), tree, index, scope, base)) return false;
        if (auto it = j.find("children"); it != j.end())
            if (!ParseChildren(doc, *it, Ptr(pointer, "children"), tree, index, scope)) return false;
        return true;
    }

    // One entry of "overrides", matched to the component it changes. The indexes are relative to
    // the prefab's tree, so one lookup serves all copies of a repeated instance: object 3 of a
    // copy whose root is at 40 is object 43.
    struct OverrideTarget {
        int object;     // index inside the prefab's tree
        int component;  // index in that object's component list
        // Points into the JSON of the file with the instance, not the prefab's.
        const Json* value;
        std::string pointer;
    };

    bool FindOverrideTargets(const Doc& doc, const Json& overrides, const std::string& pointer, const Tree& prefab,
                             const std::string& prefabName, std::vector<OverrideTarget>& out) {
        if (!overrides.is_object())
            return Fail(doc, pointer, Expected("an object of \"Type\" or \"child/path:Type\" keys", overrides));
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string& key = it.key();
            if (IsComment(key)) continue;
            std::string keyPointer = Ptr(pointer, key);
            // The last colon splits the key, so an object name may have a colon too.
            // "arm/hand:Light" gives the path "arm/hand" and the type "Light"; "Light" alone has
            // no path and means the prefab's root.
            size_t colon = key.rfind(':');
            std::string_view path =
                colon == std::string::npos ? std::string_view{} : std::string_view(key).substr(0, colon);
            std::string_view typeName =
                colon == std::string::npos ? std::string_view(key) : std::string_view(key).substr(colon + 1);
            const ComponentType* type = ComponentRegistry::Find(typeName);
            if (!type) return Fail(doc, keyPointer, fmt::format("unknown component type \"{}\"", typeName));
            int at = 0;
            size_t start = 0;
            // Walks down from the root, one name at a time, taking the first child with that name
            // and not going back to try another. The tree is already expanded, so the path can
            // lead into prefabs nested in this one. A trailing '/' leaves an empty last part,
            // which matches no child, as names are not empty.
            while (!path.empty() && start <= path.size()) {
                size_t slash = path.find('/', start);
                std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
                int next = -1;
                for (int child : prefab.objects[static_cast<size_t>(at)].children)
                    if (prefab.objects[static_cast<size_t>(child)].name == part) {
                        next = child;
                        break;
                    }
                if (next < 0)
                    return Fail(doc, keyPointer, fmt::format("prefab \"{}\" has no object \"{}\"", prefabName, path));
                at = next;
                if (slash == std::string_view::npos) break;
                start = slash + 1;
            }
            const auto& comps = prefab.objects[static_cast<size_t>(at)].components;
            int found = -1;
            // If an object has several components of one type, the override goes to the first.
            for (size_t k = 0; k < comps.size(); ++k)
                if (comps[k].type == type) {
                    found = static_cast<int>(k);
                    break;
                }
            if (found < 0) {
                std::string where = path.empty() ? fmt::format("the root of prefab \"{}\"", prefabName)
                                                 : fmt::format("\"{}\" in prefab \"{}\"", path, prefabName);
                return Fail(doc, keyPointer, fmt::format("{} has no {} component", where, typeName));
            }
            if (!CheckFieldValues(doc, it.value(), keyPointer, *type, {})) return false;
            out.push_back(OverrideTarget{at, found, &it.value(), keyPointer});
        }
        return true;
    }

    bool ParseInstance(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int parent, int scope,
                       std::vector<int>& tops) {
        if (!CheckKeys(doc, j, pointer, InstanceKeys(), "a prefab instance")) return false;
        const Json& prefabJson = j["prefab"];
        std::string prefabPointer = Ptr(pointer, "prefab");
        if (!prefabJson.is_string()) return Fail(doc, prefabPointer, Expected("a prefab name", prefabJson));
        std::string prefabName = prefabJson.get<std::string>();
        if (!ValidName(prefabName)) return Fail(doc, prefabPointer, BadNameMessage("prefab", prefabName));
        // Parses the prefab on first use and finds it in the cache after that. The result is
        // shared by all its instances, so it is only copied from here, not changed.
        const Tree* prefab = Prefab(prefabName, &doc, prefabPointer);
        if (!prefab) return false;

        // What the instance sets on the prefab's root.
        ObjectDesc settings;
        const ObjectDesc& prefabRoot = prefab->objects[0];
        // Starting from the root's own values lets the keys of the instance replace them one by
        // one. Components and children are not touched here; they come with the copied tree.
        settings.name = prefabRoot.name;
        settings.tag = prefabRoot.tag;
        settings.layer = prefabRoot.layer;
        settings.active = prefabRoot.active;
        settings.position = prefabRoot.position;
        settings.euler = prefabRoot.euler;
        settings.scale = prefabRoot.scale;
        if (auto it = j.find("name"); it != j.end())
            if (!ParseName(doc, *it, Ptr(pointer, "name"), settings.name)) return false;
        if (!ParseCommon(doc, j, pointer, settings)) return false;

        int counts[3] = {1, 1, 1};
        glm::vec3 step(0.0f);
        bool repeated = false;
        // "repeat" places the prefab on a grid. "count" is required, with one number per axis;
        // without "step" the copies all lie at the same position.
        if (auto it = j.find("repeat"); it != j.end()) {
            std::string rp = Ptr(pointer, "repeat");
            if (!it->is_object()) return Fail(doc, rp, Expected("an object with \"count\" and \"step\"", *it));
            for (auto k = it->begin(); k != it->end(); ++k)
                if (k.key() != "count" && k.key() != "step" && !IsComment(k.key()))
                    return Fail(doc, Ptr(rp, k.key()), "unknown key (a repeat has count, step)");
            auto count = it->find("count");
            if (count == it->end()) return Fail(doc, rp, "missing \"count\"");
            std::string cp = Ptr(rp, "count");
            if (!count->is_array() || count->size() != 3) return Fail(doc, cp, Expected("[nx, ny, nz]", *count));
            for (size_t a = 0; a < 3; ++a) {
                const Json& n = (*count)[a];
                if (!n.is_number_integer() || n.get<int64_t>() < 1 || n.get<int64_t>() > 10000)
                    return Fail(doc, Ptr(cp, a), Expected("a whole number 1..10000", n));
                counts[a] = n.get<int>();
            }
            // The product is taken in 64 bits, as three counts of 10000 would overflow an int.
            // Counts of [100, 100, 10] make 100000 and pass; [100, 100, 11] are refused. After
            // this check the total fits an int.
            if (static_cast<int64_t>(counts[0]) * counts[1] * counts[2] > 100000)
                return Fail(doc, cp, "more than 100000 instances");
            if (auto s = it->find("step"); s != it->end())
                if (!ReadVec3(doc, *s, Ptr(rp, "step"), step)) return false;
            repeated = true;
        }
        int total = counts[0] * counts[1] * counts[2];

        std::vector<OverrideTarget> overrides;
        if (auto it = j.find("overrides"); it != j.end())
            if (!FindOverrideTargets(doc, *it, Ptr(pointer, "overrides"), *prefab, prefabName, overrides)) return false;
        // An id has to name one object. A count of [1, 1, 1] makes a single copy, so there it is
        // allowed.
        if (j.contains("id") && total > 1)
            return Fail(doc, Ptr(pointer, "id"), "a repeated instance cannot have an id (refer to one by its path)");

        int i = 0;
        // x runs fastest, then y, then z, so the number of a copy is ix + nx * (iy + ny * iz). For
        // "crate" with counts [2, 3, 1], the copy at ix 1, iy 2 is "crate_5", placed at the
        // instance's position plus step times (1, 2, 0).
        for (int iz = 0; iz < counts[2]; ++iz)
            for (int iy = 0; iy < counts[1]; ++iy)
                for (int ix = 0; ix < counts[0]; ++ix, ++i) {
                    int root = AppendTree(tree, *prefab, parent);
                    // `r` is good only until the tree grows again, so it is finished with before
                    // the children are parsed below.
                    ObjectDesc& r = tree.objects[static_cast<size_t>(root)];
                    // The number is added whenever "repeat" is given, so even a count of [1, 1, 1]
                    // yields a name ending in "_0".
                    r.name = repeated ? fmt::format("{}_{}", settings.name, i) : settings.name;
                    r.tag = settings.tag;
                    r.layer = settings.layer;
                    r.active = settings.active;
                    r.position = settings.position + step * glm::vec3(ix, iy, iz);
                    r.euler = settings.euler;
                    r.scale = settings.scale;
                    tops.push_back(root);
                    for (const OverrideTarget& o : overrides) {
                        auto& comp = tree.objects[static_cast<size_t>(root + o.object)]
                                         .components[static_cast<size_t>(o.component)];
                        // The override is a layer of its own with the scope of this file and the
                        // root of this copy as base. So "#id" and plain paths in it are looked up
                        // in the file with the instance, while "./" starts at the copy.
                        comp.layers.push_back(Layer{o.value, &doc, o.pointer, scope, root});
                    }
                    // The remaining keys are read again for each copy, because the layers and
                    // children they make must refer to this copy's root.
                    if (auto it = j.find("id"); it != j.end())
                        if (!AddId(doc, *it, Ptr(pointer, "id"), tree, scope, root)) return false;
                    // Components added to the instance get the copy's root as base, like the
                    // overrides, so "./" in them means the instance. Objects under "children" get
                    // the base of the file's scope instead, through ParseObject.
                    if (auto it = j.find("components"); it != j.end())
                        if (!ParseComponents(doc, *it, Ptr(pointer, "components"), tree, root, scope, root))
                            return false;
                    // Children hang under the copied root next to the prefab's own, and their ids
                    // belong to this file. With more than one copy, an id on such a child is met
                    // again on the second copy and refused as a duplicate.
                    if (auto it = j.find("children"); it != j.end())
                        if (!ParseChildren(doc, *it, Ptr(pointer, "children"), tree, root, scope)) return false;
                }
        return true;
    }

    // Both references must outlive the parser.
    const FileSceneSource& source_;
    SceneData& out_;
    // Finished prefabs by name. The unique_ptr keeps a tree's address stable while the map
    // changes.
    std::map<std::string, std::unique_ptr<Tree>> prefabs_;
    // Names of the prefabs being parsed now, outermost first, for finding cycles.
    std::vector<std::string> expanding_;
    int depth_ = 0;  // objects being parsed, one inside the other, across prefab files
    std::vector<std::map<std::string, std::string>> ids_;  // per file being read: id -> where it was first seen
};

// --- building ---

std::string RefError(const PendingRef& ref, std::string_view what) {
    return fmt::format("{}: {}: {}", ref.file, ref.pointer, what);
}

// Follows a path of names down from `from`. An empty path means the object itself, and a null
// start or a missing object gives null, which Resolve turns into its error.
GameObject* FindBelow(GameObject* from, std::string_view rest) {
    if (!from) return nullptr;
    if (rest.empty()) return from;
    Transform* t = from->transform()->Find(rest);
    return t ? t->gameObject() : nullptr;
}

bool Resolve(const SceneData& data, const std::vector<GameObject*>& made, const PendingRef& ref, std::string& error) {
    // The context is the layer that BuildObjects handed to the reader: the place where the
    // reference was written, with its scope and base. It points into `data`, so `data` has to live
    // until the references are bound.
    const Layer& layer = *static_cast<const Layer*>(ref.context);
    const Scope& scope = data.scopes[static_cast<size_t>(layer.scope)];
    std::string_view text = ref.text;
    GameObject* target = nullptr;
    // Three forms are told apart by how the text begins: "#id", "." or "./path" from the layer's
    // base, and a path that starts at a root of the file. The text must not be empty, since
    // front() needs a character.
    if (text.front() == '#') {
        std::string_view id = text.substr(1);
        // Only ids of the scope the reference was written in are searched, so two copies of a
        // prefab each find their own object for the same id.
        for (const auto& [name, index] : scope.ids)
            if (name == id) {
                target = made[static_cast<size_t>(index)];
                break;
            }
        if (!target) {
            error = RefError(ref, fmt::format("no object with id \"{}\" in this file", id));
            return false;
        }
    } else if (text == "." || text.starts_with("./")) {
        // A negative base means the text stands in a place that has no object to start from.
        if (layer.base < 0) {
            error = RefError(ref, fmt::format("\"{}\": a \"./\" path works only inside a prefab or in an instance's "
                                              "overrides",
                                              text));
            return false;
        }
        // Both "." and "./" leave nothing after the prefix and so mean the base itself;
        // "./arm/hand" goes on with "arm/hand".
        target =
            FindBelow(made[static_cast<size_t>(layer.base)], text.size() > 2 ? text.substr(2) : std::string_view{});
    } else {
        size_t slash = text.find('/');
        std::string_view first = text.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
        // Roots may share a name, so the search goes on until the rest of the path is found too.
        // For "lamp/bulb" with two roots called "lamp", the second is used if the first has no
        // "bulb".
        for (const auto& [name, index] : scope.roots) {
            if (name != first) continue;
            if ((target = FindBelow(made[static_cast<size_t>(index)], rest))) break;
        }
    }
    if (!target) {
        error = RefError(ref, fmt::format("no object at \"{}\"", text));
        return false;
    }
    // Binding fails when the object exists but lacks the component the field needs, which gets its
    // own message.
    if (!ref.bind(ref.slot, *target)) {
        error = RefError(ref, fmt::format("\"{}\" has no {} component", text, ref.needs()));
        return false;
    }
    return true;
}

// Makes every object of `data`; roots go under `parent`, switched off. With `hold`, the roots are handed
// to Scene::HoldActivation; otherwise the caller switches them on. `roots` gets the roots made.
bool BuildObjects(const SceneData& data, Scene& scene, Transform* parent, bool hold, std::vector<GameObject*>& roots,
                  std::string& error) {
    // Live objects by their index in `data`. Parents come first, so made[o.parent] is filled by
    // the time a child needs it.
    std::vector<GameObject*> made(data.objects.size(), nullptr);
    std::vector<PendingRef> refs;
    // Components with their descriptions, kept so that validation can run after the references are
    // bound.
    std::vector<std::pair<Component*, const ComponentDesc*>> built;
    std::vector<FieldReader::Layer> layers;
    FieldReader reader(&refs);
    for (size_t i = 0; i < data.objects.size(); ++i) {
        const ObjectDesc& o = data.objects[i];
        GameObject* go;
        if (o.parent < 0) {
            go = scene.CreateInactiveObject(o.name, parent);
            // Recorded right after creation, so that a caller can find and destroy what was made
            // if a later step fails.
            roots.push_back(go);
            if (hold) scene.HoldActivation(go, o.active);
        } else {
            Transform* p = made[static_cast<size_t>(o.parent)]->transform();
            // Children get their own active state at once, while a root is made inactive whatever
            // its flag says. That flag goes to HoldActivation here, or is applied by BuildPrefab
            // when the build is complete.
            go = o.active ? scene.CreateObject(o.name, p) : scene.CreateInactiveObject(o.name, p);
        }
        made[i] = go;
        go->tag = o.tag;
        go->layer = o.layer;
        Transform* t = go->transform();
        t->SetLocalPosition(o.position);
        t->SetLocalEulerAngles(o.euler);
        t->SetLocalScale(o.scale);
        for (const ComponentDesc& c : o.components) {
            Component* component = go->AddComponent(*c.type);
            if (!component) {
                error = fmt::format("{}: {}: component type \"{}\" could not be created", c.doc->path, c.pointer,
                                    c.type->name);
                return false;
            }
            layers.clear();
            // The address of the layer in `data` goes along as context and comes back in Resolve.
            // It must not be the address of an entry in the local `layers`, which is cleared for
            // each component.
            for (const Layer& l : c.layers) layers.push_back(FieldReader::Layer{l.object, l.doc->path, l.pointer, &l});
            if (!reader.Read(*component, *c.type, layers, "type")) {
                error = reader.error();
                return false;
            }
            built.emplace_back(component, &c);
        }
    }
    // References wait until all objects and their components exist, because one may point to an
    // object further down the list or to a component not yet added.
    for (const PendingRef& ref : refs)
        if (!Resolve(data, made, ref, error)) return false;
    // Validation comes last, so that a component is checked with its fields read and its
    // references bound.
    for (auto& [component, desc] : built) {
        const detail::TypeExtras* extras = detail::FindTypeExtras(desc->type->cppType);
        if (!extras || !extras->validate) continue;
        std::string why;
        if (!extras->validate(*component, why)) {
            error = fmt::format("{}: {}: {}", desc->doc->path, desc->pointer,
                                why.empty() ? "rejected by " + desc->type->name : why);
            return false;
        }
    }
    return true;
}

// Writes a vector through FieldWriter, so that positions and scales have the same form as vector
// fields of components. The writer wants a JSON object to write to, but Value returns its result.
Json WriteVec(const glm::vec3& v) {
    Json unused;
    return FieldWriter(unused).Value(v);
}

}  // namespace

// --- FileSceneSource ---

FileSceneSource::FileSceneSource(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// The name is put in as it is, so a '/' in it selects a folder: with root "data", "caves/one"
// gives "data/scenes/caves/one.json". Checking the name is up to the caller.
std::string FileSceneSource::ScenePath(std::string_view name) const {
    return fmt::format("{}/scenes/{}.json", root_, name);
}
std::string FileSceneSource::PrefabPath(std::string_view name) const {
    return fmt::format("{}/prefabs/{}.json", root_, name);
}

// Registers text that stands in for a file. The key must come out equal to what ScenePath or
// PrefabPath builds, so the relative path includes folder and extension, as in "scenes/one.json".
// Adding the same path again replaces the text.
void FileSceneSource::AddText(std::string_view relativePath, std::string text) {
    memory_[fmt::format("{}/{}", root_, relativePath)] = std::move(text);
}

bool FileSceneSource::ReadText(const std::string& path, std::string& text, std::string& error) const {
    // Text in memory goes before the disk, so it also hides a real file with the same path.
    if (auto it = memory_.find(path); it != memory_.end()) {
        text = it->second;
        return true;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // errno is read straight after the failed open, before another call can change it.
        error = std::generic_category().message(errno);
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // A short read ends the loop both at the end of the file and on an error, so the stream has to
    // be asked which it was, and before it is closed. After an error `text` may hold part of the
    // file.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "read error";
        return false;
    }
    return true;
}

// A prefab is parsed once and may then be placed deep inside another tree, so the expanded result is
// checked again. Objects come parents first, so one pass gives every depth.
static bool CheckDepth(const std::vector<ObjectDesc>& objects, const std::string& path, std::string& error) {
    // Roots have depth 1 and a child one more than its parent, so 256 levels pass and an object at
    // 257 is refused. The message names the object instead of a JSON pointer, since one entry may
    // have been expanded in many places.
    std::vector<int> depth(objects.size(), 1);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].parent >= 0) depth[i] = depth[static_cast<size_t>(objects[i].parent)] + 1;
        if (depth[i] > kMaxDepth) {
            error = fmt::format("{}: object \"{}\" is nested deeper than {} once prefabs are expanded", path,
                                objects[i].name, kMaxDepth);
            return false;
        }
    }
    return true;
}

// What scene and prefab parsing share: the name check, the depth check on the expanded tree, and turning
// an unexpected exception into the usual one-line message. `fill` parses into the tree.
template <class Fill>
static std::shared_ptr<const SceneData> ParseWith(std::string_view kind, const std::string& name,
                                                  const std::string& path, std::string& error, Fill fill) {
    // The name is checked before a file is opened under it. The path passed in was built from the
    // same name but has not been used yet.
    if (!ValidName(name)) {
        error = BadNameMessage(kind, name);
        return nullptr;
    }
    try {
        auto data = std::make_shared<SceneData>();
        data->name = name;
        data->path = path;
        Tree tree;
        // Both steps set `error` themselves when they fail. The tree moves into the SceneData only
        // after both have passed, so a caller gets a complete result or null.
        if (!fill(*data, tree) || !CheckDepth(tree.objects, path, error)) return nullptr;
        data->objects = std::move(tree.objects);
        data->scopes = std::move(tree.scopes);
        return data;
    } catch (const std::exception& e) {
        error = fmt::format("{}: could not be read: {}", path, e.what());
        return nullptr;
    }
}

std::shared_ptr<const SceneData> FileSceneSource::Parse(const std::string& name, std::string& error) {
    std::string path = ScenePath(name);
    return ParseWith("scene", name, path, error, [&](SceneData& data, Tree& tree) {
        // The parser lives only for this call. That is enough, because instances copied what they
        // needed from its prefab trees and the documents belong to `data`.
        Parser parser(*this, data);
        const Doc* doc = parser.Load(path);
        if (doc && parser.ParseFile(*doc, tree, false)) return true;
        error = parser.error;
        return false;
    });
}

std::shared_ptr<const SceneData> FileSceneSource::ParsePrefab(const std::string& name, std::string& error) {
    std::string path = PrefabPath(name);
    return ParseWith("prefab", name, path, error, [&](SceneData& data, Tree& tree) {
        Parser parser(*this, data);
        // Null for `from` means that no file names this prefab, so a read error is reported with
        // the prefab's path alone.
        const Tree* prefab = parser.Prefab(name, nullptr, "");
        if (!prefab) {
            error = parser.error;
            return false;
        }
        // An empty scope goes in first, so that scopes[0] belongs to the result as a whole, as in
        // a scene. The prefab's own scope 0 becomes scope 1, and AppendTree shifts the layers to
        // match. The tree is copied because the original belongs to the parser's cache.
        tree.scopes.emplace_back();
        int root = AppendTree(tree, *prefab, -1);
        tree.scopes[0].roots.emplace_back(tree.objects[static_cast<size_t>(root)].name, root);
        return true;
    });
}

bool FileSceneSource::Build(const SceneData& data, Scene& scene, std::string& error) {
    try {
        std::vector<GameObject*> roots;
        // The roots are made without a parent and handed to the scene with their activation on
        // hold. The list of roots is not needed here, since HoldActivation has been given each of
        // them.
        return BuildObjects(data, scene, nullptr, true, roots, error);
    } catch (const std::exception& e) {
        error = fmt::format("{}: could not be built: {}", data.path, e.what());
        return false;
    }
}

GameObject* BuildPrefab(const SceneData& data, Scene& scene, Transform* parent, std::string& error) {
    std::vector<GameObject*> roots;
    bool ok = false;
    try {
        ok = BuildObjects(data, scene, parent, false, roots, error);
    } catch (const std::exception& e) {
        error = fmt::format("{}: could not be built: {}", data.path, e.what());
    }
    // Covers errors and exceptions alike. Destroying the roots takes down a half-built prefab,
    // which works because BuildObjects records a root before anything else can fail on it. Without
    // a current engine there is nothing to destroy them with.
    if (!ok) {
        Engine* engine = Engine::CurrentOrNull();
        for (GameObject* root : roots)
            if (engine) engine->DestroyImmediate(root);
        return nullptr;
    }
    // The roots are switched on here, after the whole prefab is built and bound. They are held by
    // Ref and looked up again at each use, so one that is gone when its turn comes gives null and
    // is skipped.
    std::vector<Ref<GameObject>> held(roots.begin(), roots.end());
    // Matches live roots with their descriptions: BuildObjects adds roots in the order of `data`,
    // so the next entry without a parent belongs to held[r]. For parents -1, 0, -1, the objects 0
    // and 2 go with held[0] and held[1].
    for (size_t i = 0, r = 0; i < data.objects.size() && r < held.size(); ++i) {
        if (data.objects[i].parent >= 0) continue;
        if (GameObject* go = held[r++].Get()) go->SetActive(data.objects[i].active);
    }
    return held.empty() ? nullptr : held[0].Get();
}

// --- saving ---

Json WriteObject(const GameObject& object, const FieldWriter::Namer& namer) {
    // Writes an object and, by recursion, all below it, leaving out values that equal the defaults
    // tested here. Objects that came from a prefab are written in full like the others, with no
    // "prefab" key, so the output does not depend on prefab files.
    Json o = Json::object();
    o["name"] = object.name;
    if (object.tag != "Untagged") o["tag"] = object.tag;
    if (object.layer != 0) o["layer"] = object.layer;
    if (!object.activeSelf()) o["active"] = false;
    const Transform* t = object.transform();
    if (t->localPosition() != glm::vec3(0.0f)) o["position"] = WriteVec(t->localPosition());
    glm::vec3 euler = t->localEulerAngles();
    // Rotation is compared with a small tolerance, so that rounding left over in the angles is not
    // written: (0.00005, 0, 0) counts as no rotation. Position and scale are compared exactly.
    if (glm::length(euler) > 1e-4f) o["rotation"] = WriteVec(euler);
    if (t->localScale() != glm::vec3(1.0f)) o["scale"] = WriteVec(t->localScale());
    Json components = Json::array();
    for (const auto& c : object.components()) {
        // The Transform is already covered by position, rotation and scale, and ParseComponent
        // refuses an entry of that type.
        if (c.get() == t) continue;
        Json entry = Json::object();
        // A component without type information is still listed, as "?" and without fields, so that
        // it does not vanish from the output unnoticed.
        entry["type"] = c->type() ? c->type()->name : std::string("?");
        if (c->type() && c->type()->write) {
            FieldWriter writer(entry, namer);
            c->type()->write(*c, writer);
        }
        components.push_back(std::move(entry));
    }
    if (!components.empty()) o["components"] = std::move(components);
    Json children = Json::array();
    for (const Transform* child : t->children()) children.push_back(WriteObject(*child->gameObject(), namer));
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

Json WriteScene(const Scene& scene) {
    // The result has the shape ParseFile expects at the top of a file: an object whose one key,
    // "objects", holds the roots in scene order.
    Json objects = Json::array();
    for (const GameObject* root : scene.roots()) objects.push_back(WriteObject(*root));
    Json out = Json::object();
    out["objects"] = std::move(objects);
    return out;
}

}  // namespace platform
