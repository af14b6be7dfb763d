// FileSceneSource: where files come from (memory or disk), names checked, and the entry points that run
// the parser on a scene or a prefab.
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/reflect/content_path.h"
#include "platform/scenefile/parser.h"

namespace platform {

using scenefile::Doc;
using scenefile::ObjectDesc;
using scenefile::Parser;
using scenefile::Tree;

// Drops trailing slashes, so "content/" and "content" produce the same joined paths and the same
// memory_ keys. The size test keeps a lone "/" and stops an empty root from reaching back().
FileSceneSource::FileSceneSource(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string FileSceneSource::ScenePath(std::string_view name) const {
    return fmt::format("{}/scenes/{}.json", root_, name);
}
std::string FileSceneSource::PrefabPath(std::string_view name) const {
    // Level templates are prefabs too, but they are made and reviewed one file each beside the scenes,
    // so they keep a folder of their own rather than sitting among the small pieces they place.
    if (SplitFirst(name).first == kLevelFolder && !SplitFirst(name).second.empty())
        return fmt::format("{}/{}.json", root_, name);
    return fmt::format("{}/prefabs/{}.json", root_, name);
}

// The key is the full joined path: "scenes/Test.json" under root "content" is stored as
// "content/scenes/Test.json", the string ScenePath("Test") returns. Lookups compare exact text, so
// another spelling of the same path would miss. Adding a path twice replaces the earlier text. The
// map has no lock, hence the rule that this comes before any Parse.
void FileSceneSource::AddText(std::string_view relativePath, std::string text) {
    memory_[fmt::format("{}/{}", root_, relativePath)] = std::move(text);
}

// `error` is written only when this returns false. After a read error `text` may still hold the
// part read so far, so callers must go by the result.
bool FileSceneSource::ReadText(const std::string& path, std::string& text, std::string& error) const {
    if (auto it = memory_.find(path); it != memory_.end()) {
        text = it->second;
        return true;
    }
    // Binary mode keeps the bytes as stored, with no newline translation on platforms that do it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::generic_category().message(errno);
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
    // read from a cut-off one. It has to be asked before fclose ends the stream's life.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "read error";
        return false;
    }
    return true;
}

// `where` is filled in whatever the result, so a caller can name the full path in its message;
// `why` is set only on false.
bool FileSceneSource::AssetExists(std::string_view path, std::string& where, std::string& why) const {
    where = fmt::format("{}/{}", root_, path);
    if (memory_.find(where) != memory_.end()) return true;
    std::error_code ec;
    // The error_code overload reports a failure through `ec` instead of throwing.
    auto status = std::filesystem::status(where, ec);
    if (std::filesystem::is_regular_file(status)) return true;
    if (ec)
        why = ec.message();
    else if (std::filesystem::exists(status))
        why = "not a file";
    else
        why = std::generic_category().message(ENOENT);
    return false;
}

namespace scenefile {

// A prefab is parsed once and may then be placed deep inside another tree, so the expanded result is
// checked again. Objects come parents first, so one pass gives every depth.
bool CheckDepth(const std::vector<ObjectDesc>& objects, const std::string& path, std::string& error) {
    // A root has depth 1, so parents -1, 0, 1 give depths 1, 2, 3. A child listed before its
    // parent would read the parent's initial 1 instead of its real depth.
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

namespace {

// What scene and prefab parsing share: the name check, the depth check on the expanded tree, and turning
// an unexpected exception into the usual one-line message. `fill` parses into the tree.
template <class Fill>
std::shared_ptr<const SceneData> ParseWith(std::string_view kind, const std::string& name, const std::string& path,
                                           std::string& error, Fill fill) {
    // Runs before `fill`, so a refused name never reaches the file system.
    if (!ValidContentName(name)) {
        error = BadContentNameMessage(kind, name);
        return nullptr;
    }
    try {
        auto data = std::make_shared<SceneData>();
        data->name = name;
        data->path = path;
        Tree tree;
        // The depth check runs only after `fill` succeeds, so the parser's own message is not
        // overwritten. The tree moves into `data` only once both pass; on failure the caller gets
        // null and no partial result.
        if (!fill(*data, tree) || !CheckDepth(tree.objects, path, error)) return nullptr;
        data->objects = std::move(tree.objects);
        data->scopes = std::move(tree.scopes);
        return data;
    } catch (const std::exception& e) {
        error = fmt::format("{}: could not be read: {}", path, e.what());
        return nullptr;
    }
}

}  // namespace
}  // namespace scenefile

std::shared_ptr<const SceneData> FileSceneSource::Parse(const std::string& name, std::string& error) {
    std::string path = ScenePath(name);
    return scenefile::ParseWith("scene", name, path, error, [&](SceneData& data, Tree& tree) {
        Parser parser(*this, data);
        const Doc* doc = parser.Load(path);
        // A null doc skips ParseFile, and parser.error then carries the message from Load.
        if (doc && parser.ParseFile(*doc, tree, false)) return true;
        error = parser.error;
        return false;
    });
}

std::shared_ptr<const SceneData> FileSceneSource::ParsePrefab(const std::string& name, std::string& error) {
    std::string path = PrefabPath(name);
    return scenefile::ParseWith("prefab", name, path, error, [&](SceneData& data, Tree& tree) {
        Parser parser(*this, data);
        const Tree* prefab = parser.Prefab(name, nullptr, "");
        if (!prefab) {
            error = parser.error;
            return false;
        }
        // scopes[0] must be the file's own scope, so it is created before AppendTree brings in the
        // prefab.
        tree.scopes.emplace_back();
        int root = scenefile::AppendTree(tree, *prefab, -1);
        // Enters the prefab's root under its name in the outer scope, as a scene file's own root
        // would be reachable.
        tree.scopes[0].roots.emplace_back(tree.objects[static_cast<size_t>(root)].name, root);
        return true;
    });
}

}  // namespace platform
