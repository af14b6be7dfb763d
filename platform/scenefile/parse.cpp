// Parsing a file: the file's shape, objects, their headers, ids, components and children. Prefab
// instances are instance.cpp's.
#include <fmt/format.h>

#include <algorithm>

#include "platform/scene/component_type.h"
#include "platform/scenefile/parser.h"

namespace platform::scenefile {

namespace {

std::string LineColumn(const std::string& text, size_t byte) {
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

std::string Reason(std::string_view what) {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." -> "syntax error ..."
    size_t column = what.find("column ");
    if (column != std::string_view::npos) {
        size_t colon = what.find(": ", column);
        if (colon != std::string_view::npos) return std::string(what.substr(colon + 2));
    }
    // Without a position in the message, just the bracketed tag in front is dropped; text with
    // neither is returned whole.
    size_t bracket = what.find("] ");
    return std::string(bracket == std::string_view::npos ? what : what.substr(bracket + 2));
}

// Collects the names of a field list.
struct KeyNames {
    // Borrowed from EntryKeys. The set holds views, so the names given to Field must outlive it;
    // those in ObjectHeader::Fields are string literals.
    std::set<std::string_view>* out;
    template <class F>
    void Field(std::string_view name, F&) {
        out->insert(name);
    }
};

// The set is sorted, so the list comes out in alphabetical order and the message is the same on
// each run.
std::string KeyList(const std::set<std::string_view>& keys) {
    std::string out;
    for (std::string_view k : keys) {
        if (!out.empty()) out += ", ";
        out += k;
    }
    return out;
}

}  // namespace

// The keys of an object entry: its own, then the header's.
std::set<std::string_view> EntryKeys(std::initializer_list<std::string_view> own) {
    // Runs the header's field list with a collector in place of a reader, so a key added to
    // ObjectHeader::Fields is accepted in entries without a change here. Callers keep the result
    // in static sets, so the names in `own` must be literals too.
    std::set<std::string_view> keys(own);
    KeyNames names{&keys};
    ObjectHeader header;
    header.Fields(names);
    return keys;
}

std::string Ptr(std::string_view base, std::string_view key) {
    std::string p(base);
    detail::AppendPointer(p, key);
    return p;
}

std::string Ptr(std::string_view base, size_t index) {
    std::string p(base);
    detail::AppendPointer(p, index);
    return p;
}

std::string Expected(std::string_view what, const Json& got) {
    return fmt::format("expected {}, got {}", what, detail::Describe(got));
}

// Keeps the first error, since what follows is mostly a result of it, and returns false so a
// caller can report and leave in one statement. An empty pointer means the file as a whole and is
// left out of the message.
bool Parser::Fail(const Doc& doc, std::string_view pointer, std::string_view what) {
    if (error.empty())
        error = pointer.empty() ? fmt::format("{}: {}", doc.path, what)
                                : fmt::format("{}: {}: {}", doc.path, pointer, what);
    return false;
}

// Takes the message as it stands: Context already gave `ctx` the file and pointer, so adding them
// again would double them.
bool Parser::FailWith(const ReadContext& ctx) {
    if (error.empty()) error = ctx.error;
    return false;
}

ReadContext Parser::Context(const Doc& doc, const std::string& pointer) const {
    ReadContext ctx;
    ctx.file = doc.path;
    ctx.pointer = pointer;
    ctx.assets = &source_;
    return ctx;
}

const Doc* Parser::Load(const std::string& path) {
    std::string text, readError;
    if (!source_.ReadText(path, text, readError)) {
        error = fmt::format("{}: {}", path, readError);
        return nullptr;
    }
    return ParseText(path, text);
}

// Parses the text and keeps the document in the output. Descriptions hold plain pointers to the
// Doc and into its JSON, so the document must neither change nor go away while they are in use.
const Doc* Parser::ParseText(const std::string& path, const std::string& text) {
    auto doc = std::make_shared<Doc>();
    doc->path = path;
    try {
        doc->json = Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = fmt::format("{}: {}: invalid JSON: {}", path, LineColumn(text, e.byte), Reason(e.what()));
        return nullptr;
    }
    // Reached only when the JSON parsed, so a broken file leaves no document behind. The output
    // shares ownership, which keeps the returned pointer good after `doc` ends.
    out_.docs.push_back(doc);
    return doc.get();
}

// Fills an empty tree from one file, for scenes and prefabs alike. The tree gets one scope for the
// file itself, plus those that come with the instances in it.
bool Parser::ParseFile(const Doc& doc, Tree& tree, bool prefab) {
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
    // Scope 0 is this file's own. Scopes of instances are appended after it, so the 0 passed to
    // ParseObject below stays right however many follow.
    tree.scopes.emplace_back();
    // A prefab's "./" paths start at its root, which is the first object made.
    if (prefab) tree.scopes[0].base = 0;
    // A stack of the ids seen, one level per file being parsed. A prefab met on the way gets its
    // own level, so the same id may be used in a prefab and in the file that places it.
    ids_.emplace_back();
    for (size_t i = 0; i < objects->size(); ++i) {
        std::vector<int> tops;
        if (!ParseObject(doc, (*objects)[i], Ptr("/objects", i), tree, -1, 0, tops)) return false;
        // The root may itself be an instance of another prefab, and a repeat there would make
        // several roots. One with counts of 1 makes a single object and passes.
        if (prefab && tops.size() != 1) return Fail(doc, Ptr("/objects", i), "a prefab's root cannot repeat");
        // Names are read from the tree, not from the JSON, because an instance may take its
        // prefab's name and a repeated one gets numbered names. Each copy is registered, so a path
        // can start with "Crate_3".
        for (int t : tops) tree.scopes[0].roots.emplace_back(tree.objects[static_cast<size_t>(t)].name, t);
    }
    ids_.pop_back();
    return true;
}

// One object entry (plain or a prefab instance) under `parent`; `tops` gets the objects it made at that
// level (several for a repeated instance).
bool Parser::ParseObject(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int parent, int scope,
                         std::vector<int>& tops) {
    if (!j.is_object()) return Fail(doc, pointer, Expected("an object", j));
    // Bounds the recursion, so a deeply nested file gives an error instead of exhausting the
    // stack. The count belongs to the parser and goes on through prefab files parsed along the
    // way.
    if (depth_ >= kMaxDepth) return Fail(doc, pointer, fmt::format("objects nested deeper than {}", kMaxDepth));
    ++depth_;
    // Lowers the depth again on each way out of the function, including the many early returns.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    // Comes after the depth is raised, so that nested instances count as levels too.
    if (j.contains("prefab")) return ParseInstance(doc, j, pointer, tree, parent, scope, tops);
    static const std::set<std::string_view> keys = EntryKeys({"name", "id", "components", "children"});
    if (!CheckKeys(doc, j, pointer, keys, "an object")) return false;
    auto nameIt = j.find("name");
    if (nameIt == j.end()) return Fail(doc, pointer, "missing \"name\"");
    ObjectDesc o;
    if (!ParseName(doc, *nameIt, Ptr(pointer, "name"), o.name)) return false;
    if (!ParseHeader(doc, j, pointer, o.header)) return false;
    o.parent = parent;
    o.doc = &doc;
    o.pointer = pointer;
    o.entries.push_back(Layer{&j, &doc, pointer, scope, tree.scopes[static_cast<size_t>(scope)].base});
    // From here on the object is addressed by index. Parsing its children grows tree.objects,
    // which may move the elements and leave a reference dangling. Adding the object before its
    // children also keeps parents ahead of them, as BuildObjects needs.
    int index = static_cast<int>(tree.objects.size());
    tree.objects.push_back(std::move(o));
    if (parent >= 0) tree.objects[static_cast<size_t>(parent)].children.push_back(index);
    tops.push_back(index);
    if (auto it = j.find("id"); it != j.end())
        if (!AddId(doc, *it, Ptr(pointer, "id"), tree, scope, index)) return false;
    // Components of a plain object start "./" at the base of their scope: the prefab's root inside
    // a prefab, nothing in a scene file.
    int base = tree.scopes[static_cast<size_t>(scope)].base;
    if (auto it = j.find("components"); it != j.end())
        if (!ParseComponents(doc, *it, Ptr(pointer, "components"), tree, index, scope, base)) return false;
    if (auto it = j.find("children"); it != j.end())
        if (!ParseChildren(doc, *it, Ptr(pointer, "children"), tree, index, scope)) return false;
    return true;
}

// The header keys the entry has replace those of `header`; the others keep their value.
bool Parser::ParseHeader(const Doc& doc, const Json& j, const std::string& pointer, ObjectHeader& header) {
    // Made without a list for references, as the header has no field that refers to an object. The
    // source is passed on for the codecs that check the values.
    FieldReader reader(nullptr, &source_);
    if (reader.ReadListed(header, j, doc.path, pointer)) return true;
    if (error.empty()) error = reader.error();
    return false;
}

bool Parser::CheckKeys(const Doc& doc, const Json& j, const std::string& pointer,
                       const std::set<std::string_view>& allowed, std::string_view what) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // Comment keys are let through. The first other key not in the list ends the check, so a
        // misspelt key is reported rather than silently ignored.
        if (IsComment(key) || allowed.count(key)) continue;
        return Fail(doc, Ptr(pointer, key), fmt::format("unknown key ({} has {})", what, KeyList(allowed)));
    }
    return true;
}

bool Parser::ParseName(const Doc& doc, const Json& j, const std::string& pointer, std::string& name) {
    // The kind must be tested first, because get_ref throws when the value is not a string.
    if (!j.is_string() || j.get_ref<const std::string&>().empty())
        return Fail(doc, pointer, Expected("a non-empty string", j));
    name = j.get<std::string>();
    if (name.find('/') != std::string::npos) return Fail(doc, pointer, "a name cannot contain '/' (paths use it)");
    return true;
}

// Registers an id for the object at index `object`. The check for duplicates uses the level of the
// current file, while the lookup at build time uses the scope, whose indexes AppendTree shifts
// along with the objects.
bool Parser::AddId(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int scope, int object) {
    if (!j.is_string() || j.get_ref<const std::string&>().empty())
        return Fail(doc, pointer, Expected("a non-empty string", j));
    const std::string& id = j.get_ref<const std::string&>();
    auto& seen = ids_.back();
    if (auto it = seen.find(id); it != seen.end())
        return Fail(doc, pointer, fmt::format("duplicate id \"{}\" (first at {})", id, it->second));
    // The place is kept so that a later duplicate can name both spots.
    seen.emplace(id, pointer);
    tree.scopes[static_cast<size_t>(scope)].ids.emplace_back(id, object);
    return true;
}

// `object` is an index and is looked up again for each component. `base` is the caller's choice:
// an instance passes its own root, a plain object the base of its scope.
bool Parser::ParseComponents(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int object,
                             int scope, int base) {
    if (!j.is_array()) return Fail(doc, pointer, Expected("an array of components", j));
    for (size_t i = 0; i < j.size(); ++i) {
        ComponentDesc c;
        if (!ParseComponent(doc, j[i], Ptr(pointer, i), c, scope, base)) return false;
        tree.objects[static_cast<size_t>(object)].components.push_back(std::move(c));
    }
    return true;
}

bool Parser::ParseComponent(const Doc& doc, const Json& j, const std::string& pointer, ComponentDesc& out, int scope,
                            int base) {
    if (!j.is_object()) return Fail(doc, pointer, Expected("a component object with a \"type\"", j));
    auto typeIt = j.find("type");
    if (typeIt == j.end()) return Fail(doc, pointer, "missing \"type\"");
    if (!typeIt->is_string()) return Fail(doc, Ptr(pointer, "type"), Expected("a component type name", *typeIt));
    const std::string& typeName = typeIt->get_ref<const std::string&>();
    const ComponentType* type = ComponentRegistry::Find(typeName);
    if (!type) return Fail(doc, Ptr(pointer, "type"), fmt::format("unknown component type \"{}\"", typeName));
    if (type->cppType == typeid(Transform))
        return Fail(doc, Ptr(pointer, "type"),
                    "every object has its Transform; set \"position\", \"rotation\" and \"scale\" instead");
    if (!type->create)
        return Fail(doc, Ptr(pointer, "type"), fmt::format("component type \"{}\" cannot be created", typeName));
    // "type" is skipped because it names the component and is not one of its fields. The check
    // needs just the type, so bad values show up before an object is made.
    if (!CheckFieldValues(doc, j, pointer, *type, "type")) return false;
    out.type = type;
    out.doc = &doc;
    out.pointer = pointer;
    // The bottom layer, holding the fields as this entry writes them. Overrides of enclosing
    // instances are appended behind it and replace its values key by key.
    out.layers.push_back(Layer{&j, &doc, pointer, scope, base});
    return true;
}

bool Parser::CheckFieldValues(const Doc& doc, const Json& j, const std::string& pointer, const ComponentType& type,
                              std::string_view skipKey) {
    ReadContext ctx = Context(doc, pointer);
    detail::CheckFields(type, j, skipKey, ctx);
    return ctx.failed() ? FailWith(ctx) : true;
}

bool Parser::ParseChildren(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int object,
                           int scope) {
    if (!j.is_array()) return Fail(doc, pointer, Expected("an array of objects", j));
    for (size_t i = 0; i < j.size(); ++i) {
        // Filled by ParseObject but not used here: the children are linked to their parent as they
        // are made, and only top-level objects are registered as roots of the scope.
        std::vector<int> tops;
        if (!ParseObject(doc, j[i], Ptr(pointer, i), tree, object, scope, tops)) return false;
    }
    return true;
}

}  // namespace platform::scenefile
