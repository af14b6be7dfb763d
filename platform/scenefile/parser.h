// Inside the scene file reader: the parser that turns files into SceneData (parse.cpp for files, objects
// and components; instance.cpp for prefab instances). Not for use outside platform/scenefile.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scenefile/scene_file.h"

namespace platform::scenefile {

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
inline bool IsComment(std::string_view key) { return key.starts_with("//"); }

// A part of a SceneData under construction: a scene file, or one prefab file expanded once.
struct Tree {
    std::vector<ObjectDesc> objects;
    std::vector<Scope> scopes;
};

// Copies `src` into `dst` as a subtree under `parent` (-1: a new root). Returns the root's index.
int AppendTree(Tree& dst, const Tree& src, int parent);

// The keys an object entry may have: `own`, then the header's (ObjectHeader).
std::set<std::string_view> EntryKeys(std::initializer_list<std::string_view> own);

// Checks the expanded tree's depth: a prefab parsed once may be placed deep inside another tree.
bool CheckDepth(const std::vector<ObjectDesc>& objects, const std::string& path, std::string& error);

class Parser {
public:
    Parser(const FileSceneSource& source, SceneData& out) : source_(source), out_(out) {}

    std::string error;

    const Doc* Load(const std::string& path);
    const Doc* ParseText(const std::string& path, const std::string& text);
    // Parses a whole file into `tree`: scopes[0] is the file's own. A prefab file has exactly one root.
    bool ParseFile(const Doc& doc, Tree& tree, bool prefab);
    // The expanded tree of a prefab, parsed once per SceneData. `from` is the file naming it (null when
    // asked for directly) and `pointer` where.
    const Tree* Prefab(const std::string& name, const Doc* from, const std::string& pointer);

private:
    struct OverrideTarget {
        int object;     // index inside the prefab's tree
        int component;  // index in that object's component list
        const Json* value;
        std::string pointer;
    };

    // parse.cpp
    bool Fail(const Doc& doc, std::string_view pointer, std::string_view what);
    bool FailWith(const ReadContext& ctx);
    ReadContext Context(const Doc& doc, const std::string& pointer) const;
    bool ParseObject(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int parent, int scope,
                     std::vector<int>& tops);
    bool ParseHeader(const Doc& doc, const Json& j, const std::string& pointer, ObjectHeader& header);
    bool CheckKeys(const Doc& doc, const Json& j, const std::string& pointer, const std::set<std::string_view>& allowed,
                   std::string_view what);
    bool ParseName(const Doc& doc, const Json& j, const std::string& pointer, std::string& name);
    bool AddId(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int scope, int object);
    bool ParseComponents(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int object, int scope,
                         int base);
    bool ParseComponent(const Doc& doc, const Json& j, const std::string& pointer, ComponentDesc& out, int scope,
                        int base);
    bool CheckFieldValues(const Doc& doc, const Json& j, const std::string& pointer, const ComponentType& type,
                          std::string_view skipKey);
    bool ParseChildren(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int object, int scope);

    // instance.cpp
    bool ParseInstance(const Doc& doc, const Json& j, const std::string& pointer, Tree& tree, int parent, int scope,
                       std::vector<int>& tops);
    bool ParseRepeat(const Doc& doc, const Json& j, const std::string& pointer, int counts[3], glm::vec3& step);
    bool FindOverrideTargets(const Doc& doc, const Json& overrides, const std::string& pointer, const Tree& prefab,
                             const std::string& prefabName, std::vector<OverrideTarget>& out);

    const FileSceneSource& source_;
    SceneData& out_;
    std::map<std::string, std::unique_ptr<Tree>> prefabs_;
    std::vector<std::string> expanding_;
    int depth_ = 0;  // objects being parsed, one inside the other, across prefab files
    std::vector<std::map<std::string, std::string>> ids_;  // per file being read: id -> where it was first seen
};

// JSON pointer helpers.
std::string Ptr(std::string_view base, std::string_view key);
std::string Ptr(std::string_view base, size_t index);
std::string Expected(std::string_view what, const Json& got);

}  // namespace platform::scenefile
