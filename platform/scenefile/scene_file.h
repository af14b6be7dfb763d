// Scene and prefab files: reading them (FileSceneSource), building their objects, and saving objects back.
// The format is described in docs/scene-files.md. The work is split by stage: source.cpp (files, names,
// the entry points), parse.cpp (objects and components), instance.cpp (prefab instances, overrides,
// repeat), build.cpp (objects, references, Validate), write.cpp (saving).
//
// Contract:
// - Parse(name) reads <root>/scenes/<name>.json and every prefab it uses (<root>/prefabs/<name>.json, or
//   <root>/levels/... for a name in the level folder, "levels/Level_1"),
//   expands prefab instances, and checks all that can be checked without objects: JSON syntax, the shape
//   of every object, component type names, field names and value types, prefab files, override targets,
//   ids, and that every Asset<...> field names a file that exists under the content root. It makes no
//   Object, so it is safe on a loading thread (once start-up registration is over).
// - Build(data, scene) makes the objects: each root with Scene::CreateInactiveObject and
//   Scene::HoldActivation(root, its "active" flag), so nothing wakes during the build; it reads the
//   fields, then resolves every reference once the whole file exists, then runs the types' Validate
//   (a false is a load error) and logs their Warnings.
//   The engine releases the held roots after a successful build; after a failed one it throws the
//   half-built scene away, so Build only reports.
// - Every fault is one message "<file>: <JSON pointer>: <what is wrong>" (line and column instead of a
//   pointer for broken JSON). Parse and Build never throw on content.
// - BuildForReport(data, scene, report) builds the same way but does not stop at a fault: every reference
//   that does not resolve (left null), every Validate that refuses and every warning goes into the report,
//   in the shape above, and nothing is logged. That is for tools that list every fault (`flipcrowd
//   check`); the scene it fills is for reading only and is never switched on.
// - Names given to Parse/ParsePrefab are file names inside the content folder: letters, digits, '_', '-',
//   '.', ' ' and '/' between folders; anything that could step outside the folder is refused.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/reflect/asset.h"
#include "platform/reflect/field_io.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/object_header.h"

#ifndef FLIPCROWD_CONTENT_DIR
#define FLIPCROWD_CONTENT_DIR "content"
#endif

namespace platform {

// A parsed scene (or prefab) with every prefab instance expanded. Immutable once made; shared between
// the loading thread that made it and the main thread that builds it.
struct SceneData {
    struct Doc {
        std::string path;
        Json json;
    };
    // The field values one place in one file gives a component: its own entry, or an override.
    struct Layer {
        const Json* object = nullptr;
        const Doc* doc = nullptr;
        std::string pointer;
        int scope = 0;  // whose names its references use (index into scopes)
        int base = -1;  // the object "./" paths start from; -1 outside prefabs
    };
    struct ComponentDesc {
        const ComponentType* type = nullptr;
        const Doc* doc = nullptr;  // where the component entry is
        std::string pointer;
        std::vector<Layer> layers;  // later ones win
    };
    struct ObjectDesc {
        std::string name;
        ObjectHeader header;
        // The file entries that describe the object, later ones winning key by key: its own entry, then,
        // for a prefab instance's root, the instance's entry (whose header keys replace the root's).
        std::vector<Layer> entries;
        int parent = -1;
        std::vector<int> children;
        std::vector<ComponentDesc> components;
        // The entry that made the object, for tools that write a file back: its own entry, or for the
        // root of a prefab instance the instance's entry (`instance` set; `repeated` when that entry
        // made several objects, which then share it).
        const Doc* doc = nullptr;
        std::string pointer;
        bool instance = false;
        bool repeated = false;
    };
    // The names one file instance can reach: the scene file itself, or one prefab instance.
    struct Scope {
        std::vector<std::pair<std::string, int>> roots;  // first path segment -> object
        std::vector<std::pair<std::string, int>> ids;    // "#id" -> object
        int base = -1;                                   // the instance root, for "./"
    };

    std::string name;
    std::string path;
    std::vector<std::shared_ptr<const Doc>> docs;  // every file read; layers point into them
    std::vector<ObjectDesc> objects;               // creation order: parents first, siblings in order
    std::vector<Scope> scopes;                     // scopes[0] is the file's own
};

// The same for a message about an object: "/tag: ..." is placed at the entry that wrote "tag" (an
// instance's or the prefab root's), any other message at the object's last entry.
std::string ObjectMessage(const SceneData::ObjectDesc& object, const std::string& why);

// Everything a BuildForReport found, and what it made.
struct BuildReport {
    struct Entry {
        std::string message;                                  // "<file>: <JSON pointer>: <what>"
        const SceneData::ComponentDesc* component = nullptr;  // whose Validate or Warnings said it; null otherwise
    };
    std::vector<Entry> errors;         // unresolved references, fields that could not be read, Validate refusals
    std::vector<Entry> warnings;       // the types' Warnings
    std::vector<GameObject*> objects;  // the object made for each of data.objects
    std::vector<std::vector<Component*>> components;  // per object, the component made for each of its entries
};

// The file and JSON pointer a message about one component belongs at, in front of it: "<file>: <pointer>:
// <why>". A `why` that starts with a pointer inside the component ("/onClick/0/method: ...") is placed at
// that field, in the file whose entry or override gave it; any other at the component's entry. This is
// how Validate and Warnings messages are placed, for any tool that reports on a component's fields.
std::string ComponentMessage(const SceneData::ComponentDesc& component, const std::string& why);

class FileSceneSource : public SceneSource, public AssetSource {
public:
    explicit FileSceneSource(std::string root = FLIPCROWD_CONTENT_DIR);

    const std::string& root() const { return root_; }
    std::string ScenePath(std::string_view name) const;
    // <root>/prefabs/<name>.json; a name in the level folder ("levels/Level_1") is <root>/levels/....
    std::string PrefabPath(std::string_view name) const;
    static constexpr std::string_view kLevelFolder = "levels";

    // Serves <root>/<relativePath> ("scenes/Test.json") from memory instead of the disk: tests and tools.
    // Call before any Parse; not to be mixed with loads in flight.
    void AddText(std::string_view relativePath, std::string text);

    std::shared_ptr<const SceneData> Parse(const std::string& name, std::string& error) override;
    bool Build(const SceneData& data, Scene& scene, std::string& error) override;
    // Build that goes on past faults and reports them all (see the contract above). True when the report
    // has no error.
    bool BuildForReport(const SceneData& data, Scene& scene, BuildReport& report);

    // A prefab on its own, as one instance at the root: for BuildPrefab.
    std::shared_ptr<const SceneData> ParsePrefab(const std::string& name, std::string& error);

    // Reads a file (memory first, then disk). Thread-safe.
    bool ReadText(const std::string& path, std::string& text, std::string& error) const;
    // Whether <root>/<path> is a file (memory first, then disk). Thread-safe.
    bool AssetExists(std::string_view path, std::string& where, std::string& why) const override;

private:
    std::string root_;
    std::map<std::string, std::string, std::less<>> memory_;
};

// Builds parsed data into `scene` under `parent` (null: at the root) and switches its roots on as the
// file says once every reference is resolved, so Awake and OnEnable run before this returns. Returns the
// first root, or null with `error` set, having destroyed whatever it made. Main thread.
GameObject* BuildPrefab(const SceneData& data, Scene& scene, Transform* parent, std::string& error);

// Saving and dumps, in the file format. References become paths from the scene's roots unless a namer
// says otherwise. Components of a type without a field list are written with their type only.
Json WriteObject(const GameObject& object, const FieldWriter::Namer& namer = {});
Json WriteScene(const Scene& scene);

}  // namespace platform
