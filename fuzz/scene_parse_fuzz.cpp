// The scene and prefab reader alone, on the same inputs as the scene target (a scene file, then
// optionally "---" and a prefab file): no objects are made, so it runs several times faster and reaches
// the parser's corners sooner. What must hold besides no crash: a refusal has a message naming a file,
// and what is accepted is a tree the builder can walk: parents before children, children that name their
// parent, scopes and prefab bases inside the data, and every component with its type and entry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/scene_input.h"
#include "game/register_components.h"
#include "platform/core/log.h"
#include "platform/scenefile/scene_file.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void CheckRefusal(const std::string& error, const platform::FileSceneSource& source) {
    if (error.empty()) Broken("a refusal without a message");
    if (!error.starts_with(source.root() + "/")) Broken("a refusal that names no file", error);
}

void CheckTree(const platform::SceneData& data) {
    const int count = static_cast<int>(data.objects.size());
    const int scopes = static_cast<int>(data.scopes.size());
    if (scopes == 0) Broken("parsed data without the file's own scope");
    auto checkLayer = [&](const platform::SceneData::Layer& l) {
        if (!l.object || !l.doc) Broken("a layer without its entry");
        if (l.scope < 0 || l.scope >= scopes) Broken("a layer in a scope that does not exist");
        if (l.base < -1 || l.base >= count) Broken("a prefab base that does not exist");
    };
    for (int i = 0; i < count; ++i) {
        const auto& o = data.objects[static_cast<size_t>(i)];
        if (o.name.empty()) Broken("an object without a name");
        if (o.parent >= i || o.parent < -1) Broken("an object before its parent");
        for (int child : o.children)
            if (child <= i || child >= count || data.objects[static_cast<size_t>(child)].parent != i)
                Broken("a child that does not name its parent");
        if (o.entries.empty()) Broken("an object without an entry");
        for (const auto& e : o.entries) checkLayer(e);
        for (const auto& c : o.components) {
            if (!c.type || !c.doc || c.layers.empty()) Broken("a component without its type or entry");
            for (const auto& l : c.layers) checkLayer(l);
        }
    }
    for (const auto& s : data.scopes) {
        for (const auto& [name, index] : s.roots)
            if (index < 0 || index >= count) Broken("a root name pointing past the objects", name);
        for (const auto& [id, index] : s.ids)
            if (index < 0 || index >= count) Broken("an id pointing past the objects", id);
        if (s.base < -1 || s.base >= count) Broken("a scope base pointing past the objects");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game::RegisterComponents();
    platform::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SceneInput in;
    fuzz::ReadSceneInput(data, size, in);
    platform::FileSceneSource& source = in.source;
    const bool hasPrefab = in.hasPrefab;

    std::string error;
    if (auto scene = source.Parse("Fuzz", error))
        CheckTree(*scene);
    else
        CheckRefusal(error, source);
    if (hasPrefab) {
        error.clear();
        if (auto prefab = source.ParsePrefab("Fuzz", error))
            CheckTree(*prefab);
        else
            CheckRefusal(error, source);
    }
    return 0;
}
