// Prefab instances: the prefab's tree parsed once, placed (and repeated on a grid) where an entry names
// it, its root's header replaced key by key, and overrides layered onto its components.
#include <fmt/format.h>

#include <algorithm>

#include "platform/reflect/content_path.h"
#include "platform/scene/component_type.h"
#include "platform/scenefile/parser.h"

namespace platform::scenefile {

// Copies `src` to the end of `dst` and returns the index of its first object, which callers use as
// the copy's root. Indexes in `src` count from its own start, so each is moved by the size `dst`
// had before: with 5 objects already there, object 2 with parent 0 becomes object 7 with parent 5.
int AppendTree(Tree& dst, const Tree& src, int parent) {
    int offO = static_cast<int>(dst.objects.size());
    int offS = static_cast<int>(dst.scopes.size());
    // Grown the usual way: reserving just enough for each appended tree would move the whole tree
    // for every copy of a repeated instance, quadratic in the number of copies.
    if (const size_t needed = dst.objects.size() + src.objects.size(); needed > dst.objects.capacity())
        dst.objects.reserve(std::max(needed, 2 * dst.objects.capacity()));
    for (const ObjectDesc& o : src.objects) {
        ObjectDesc c = o;
        // A root of `src` goes under `parent`; if that is -1 it stays a root.
        c.parent = o.parent < 0 ? parent : o.parent + offO;
        for (int& child : c.children) child += offO;
        // Entries and component layers both carry a scope and a base, and both must follow the
        // copy. A negative base means none and is left alone, since shifting it would make it name
        // a real object.
        auto shift = [&](Layer& layer) {
            layer.scope += offS;
            if (layer.base >= 0) layer.base += offO;
        };
        for (Layer& entry : c.entries) shift(entry);
        for (ComponentDesc& comp : c.components)
            for (Layer& layer : comp.layers) shift(layer);
        dst.objects.push_back(std::move(c));
    }
    // Each copy brings its own scopes, so an "#id" inside the second copy of a prefab finds the
    // second copy's object, and equal ids in two copies do not clash.
    for (const Scope& s : src.scopes) {
        Scope c = s;
        for (auto& [name, index] : c.roots) index += offO;
        for (auto& [id, index] : c.ids) index += offO;
        if (c.base >= 0) c.base += offO;
        dst.scopes.push_back(std::move(c));
    }
    // Links one child, the first object appended, which is enough because a prefab has exactly one
    // root. The links further down were shifted above.
    if (parent >= 0) dst.objects[static_cast<size_t>(parent)].children.push_back(offO);
    return offO;
}

// Gives the parsed tree of a prefab, reading its file on first use and from the cache afterwards.
// The tree is shared by the instances that use it, so callers copy from it and must not change it.
// A null `from` means no entry asked for the prefab, and a read error then names the file alone.
const Tree* Parser::Prefab(const std::string& name, const Doc* from, const std::string& pointer) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second.get();
    // `expanding_` is the stack of prefabs being parsed right now. Meeting a name that is still on
    // it means a cycle, which would otherwise recurse without end. With A and B on the stack and A
    // asked for again, the message shows "A -> B -> A".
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
    expanding_.push_back(name);
    auto tree = std::make_unique<Tree>();
    bool ok = ParseFile(*doc, *tree, true);
    // Popped before the result is looked at, so a failed prefab does not stay on the stack.
    expanding_.pop_back();
    if (!ok) {
        // Say where the prefab was used, once, when the fault is in the prefab's own file.
        if (from && error.starts_with(path + ":") && error.find(" (used at ") == std::string::npos)
            error += fmt::format(" (used at {}: {})", from->path, pointer);
        return nullptr;
    }
    // Taken before the move. The tree lives on the heap, so this pointer stays good while the
    // cache grows.
    const Tree* result = tree.get();
    prefabs_.emplace(name, std::move(tree));
    return result;
}

// Turns one instance entry into one or more copies of the prefab's tree. The header, repeat and
// overrides are checked once, before the first copy is appended; the instance's own components and
// children are parsed anew for each copy, since they belong to that copy's objects.
bool Parser::ParseInstance(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int parent, int scope,
                           std::vector<int>& tops) {
    static const std::set<std::string_view> keys =
        EntryKeys({"prefab", "name", "id", "components", "children", "overrides", "repeat"});
    if (!CheckKeys(doc, j, pointer, keys, "a prefab instance")) return false;
    const Json& prefabJson = j["prefab"];
    std::string prefabPointer = Ptr(pointer, "prefab");
    if (!prefabJson.is_string()) return Fail(doc, prefabPointer, Expected("a prefab name", prefabJson));
    std::string prefabName = prefabJson.get<std::string>();
    if (!ValidContentName(prefabName)) return Fail(doc, prefabPointer, BadContentNameMessage("prefab", prefabName));
    const Tree* prefab = Prefab(prefabName, &doc, prefabPointer);
    if (!prefab) return false;

    // What the instance sets on the prefab's root: the root's own name and header, key by key replaced.
    std::string name = prefab->objects[0].name;
    // A copy of the prefab root's header: ParseHeader replaces the keys that the instance has, the
    // rest keep the prefab's values, and the cached tree stays as it was.
    ObjectHeader header = prefab->objects[0].header;
    if (auto it = j.find("name"); it != j.end())
        if (!ParseName(doc, *it, Ptr(pointer, "name"), name)) return false;
    if (!ParseHeader(doc, j, pointer, header)) return false;

    // Counts of one make the loops below run once for an instance without a repeat. ParseRepeat
    // caps the product at 100000, so `total` fits an int.
    int counts[3] = {1, 1, 1};
    glm::vec3 step(0.0f);
    bool repeated = j.contains("repeat");
    if (repeated && !ParseRepeat(doc, j["repeat"], Ptr(pointer, "repeat"), counts, step)) return false;
    int total = counts[0] * counts[1] * counts[2];

    // Targets are found once in the prefab's own tree. Their object indexes count from the
    // prefab's root, so adding a copy's root index gives the object in that copy.
    std::vector<OverrideTarget> overrides;
    if (auto it = j.find("overrides"); it != j.end())
        if (!FindOverrideTargets(doc, *it, Ptr(pointer, "overrides"), *prefab, prefabName, overrides)) return false;
    // An id must be unique in its file, and each copy would register the same one.
    if (j.contains("id") && total > 1)
        return Fail(doc, Ptr(pointer, "id"), "a repeated instance cannot have an id (refer to one by its path)");

    // The running number goes along x first, then y, then z. With counts [2, 3, 1], the cell ix =
    // 1, iy = 2 is number 1 + 2 * 2 = 5, so a "Crate" there is named "Crate_5".
    int i = 0;
    for (int iz = 0; iz < counts[2]; ++iz)
        for (int iy = 0; iy < counts[1]; ++iy)
            for (int ix = 0; ix < counts[0]; ++ix, ++i) {
                int root = AppendTree(tree, *prefab, parent);
                // Good only until tree.objects grows again. ParseChildren below adds objects, so
                // nothing after it may use `r`; the calls there take the index `root` instead.
                ObjectDesc& r = tree.objects[static_cast<size_t>(root)];
                // Depends on the key being there, not on the total: a repeat of [1, 1, 1] still
                // gives a name ending in "_0".
                r.name = repeated ? fmt::format("{}_{}", name, i) : name;
                r.header = header;
                // The grid offset is added to the position from the header. With position [1, 0,
                // 0] and step [2, 0, 0], the copy at ix = 3 stands at [7, 0, 0].
                r.header.position += step * glm::vec3(ix, iy, iz);
                r.doc = &doc;
                r.pointer = pointer;
                r.instance = true;
                r.repeated = repeated;
                // The scope is that of the file holding the instance, while the base is this
                // copy's root. Added after the prefab's own entries, so ObjectMessage, searching
                // from the back, looks here first.
                r.entries.push_back(Layer{&j, &doc, pointer, scope, root});
                tops.push_back(root);
                for (const OverrideTarget& o : overrides) {
                    auto& comp =
                        tree.objects[static_cast<size_t>(root + o.object)].components[static_cast<size_t>(o.component)];
                    // Appended behind the layers the prefab already gave, so the override comes
                    // last. With nested prefabs the outer instance is applied after the inner one
                    // and therefore wins.
                    comp.layers.push_back(Layer{o.value, &doc, o.pointer, scope, root});
                }
                if (auto it = j.find("id"); it != j.end())
                    if (!AddId(doc, *it, Ptr(pointer, "id"), tree, scope, root)) return false;
                // Added behind the prefab's components on the root. The last argument makes "./"
                // in them start at this instance's root.
                if (auto it = j.find("components"); it != j.end())
                    if (!ParseComponents(doc, *it, Ptr(pointer, "components"), tree, root, scope, root)) return false;
                // Unlike the components above, added children get no base of their own:
                // ParseObject takes the one of `scope`, so "./" in them starts at the root of the
                // enclosing prefab, if there is one. An id among the children of a repeated
                // instance fails on the second copy as a duplicate.
                if (auto it = j.find("children"); it != j.end())
                    if (!ParseChildren(doc, *it, Ptr(pointer, "children"), tree, root, scope)) return false;
            }
    return true;
}

// "repeat": {"count": [nx, ny, nz], "step": [x, y, z]}.
bool Parser::ParseRepeat(const Doc& doc, const Json& j, const std::string& pointer, int counts[3], glm::vec3& step) {
    if (!j.is_object()) return Fail(doc, pointer, Expected("an object with \"count\" and \"step\"", j));
    for (auto k = j.begin(); k != j.end(); ++k)
        if (k.key() != "count" && k.key() != "step" && !IsComment(k.key()))
            return Fail(doc, Ptr(pointer, k.key()), "unknown key (a repeat has count, step)");
    auto count = j.find("count");
    if (count == j.end()) return Fail(doc, pointer, "missing \"count\"");
    std::string cp = Ptr(pointer, "count");
    if (!count->is_array() || count->size() != 3) return Fail(doc, cp, Expected("[nx, ny, nz]", *count));
    for (size_t a = 0; a < 3; ++a) {
        const Json& n = (*count)[a];
        // The kind is tested first, so 2.0 is refused, and the range is tested in 64 bits, so a
        // large number cannot be cut down to a valid int.
        if (!n.is_number_integer() || n.get<int64_t>() < 1 || n.get<int64_t>() > 10000)
            return Fail(doc, Ptr(cp, a), Expected("a whole number 1..10000", n));
        counts[a] = n.get<int>();
    }
    // Three counts of 10000 multiply to 10^12, far beyond an int, hence the 64-bit product. The
    // caller multiplies in int and relies on this limit.
    if (static_cast<int64_t>(counts[0]) * counts[1] * counts[2] > 100000)
        return Fail(doc, cp, "more than 100000 instances");
    // Without "step" the caller's value stays, which is zero, so the copies share one position.
    if (auto s = j.find("step"); s != j.end()) {
        ReadContext ctx = Context(doc, Ptr(pointer, "step"));
        FieldCodec<glm::vec3>::Read(*s, step, ctx);
        if (ctx.failed()) return FailWith(ctx);
    }
    return true;
}

// Resolves each override key to an object and component index within the prefab's tree. The values
// are kept as pointers into the document's JSON, which must therefore outlive the tree.
bool Parser::FindOverrideTargets(const Doc& doc, const Json& overrides, const std::string& pointer, const Tree& prefab,
                                 const std::string& prefabName, std::vector<OverrideTarget>& out) {
    if (!overrides.is_object())
        return Fail(doc, pointer, Expected("an object of \"Type\" or \"child/path:Type\" keys", overrides));
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const std::string& key = it.key();
        if (IsComment(key)) continue;
        std::string keyPointer = Ptr(pointer, key);
        // Split at the last colon, so an object name may itself contain one: "Arm/Hand:Light"
        // gives the path "Arm/Hand" and the type "Light". Without a colon the whole key is a type
        // on the prefab's root.
        size_t colon = key.rfind(':');
        std::string_view path =
            colon == std::string::npos ? std::string_view{} : std::string_view(key).substr(0, colon);
        std::string_view typeName =
            colon == std::string::npos ? std::string_view(key) : std::string_view(key).substr(colon + 1);
        const ComponentType* type = ComponentRegistry::Find(typeName);
        if (!type) return Fail(doc, keyPointer, fmt::format("unknown component type \"{}\"", typeName));
        // Starts at the prefab's root, which the path does not name, and goes down one child per
        // part. Among children with the same name the first is taken.
        int at = 0;
        bool found = path.empty() || ForEachPathPart(path, [&](std::string_view part) {
                         for (int child : prefab.objects[static_cast<size_t>(at)].children)
                             if (prefab.objects[static_cast<size_t>(child)].name == part) {
                                 at = child;
                                 return true;
                             }
                         return false;
                     });
        if (!found) return Fail(doc, keyPointer, fmt::format("prefab \"{}\" has no object \"{}\"", prefabName, path));
        const auto& comps = prefab.objects[static_cast<size_t>(at)].components;
        int component = -1;
        // Picks the first component of that type, so a second one of the same type on the object
        // cannot be reached by an override.
        for (size_t k = 0; k < comps.size() && component < 0; ++k)
            if (comps[k].type == type) component = static_cast<int>(k);
        if (component < 0) {
            std::string where = path.empty() ? fmt::format("the root of prefab \"{}\"", prefabName)
                                             : fmt::format("\"{}\" in prefab \"{}\"", path, prefabName);
            return Fail(doc, keyPointer, fmt::format("{} has no {} component", where, typeName));
        }
        // Checked here so that a bad value is reported at the override's own key, before a
        // component is built from it.
        if (!CheckFieldValues(doc, it.value(), keyPointer, *type, {})) return false;
        out.push_back(OverrideTarget{at, component, &it.value(), keyPointer});
    }
    return true;
}

}  // namespace platform::scenefile
