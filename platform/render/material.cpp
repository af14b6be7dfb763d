/*
 * Keeps one table of shared materials by name, filled from JSON files on request or directly from
 * code, behind a single mutex. A load takes the lock, drops entries read under an older content
 * root and looks the name up; only on a miss does it check the name, read, parse and store. Scene
 * fields take the same path, since the codec turns a name into a load and writes back just the
 * name. The default material lives outside the table, so clearing does not touch it.
 */
#include "platform/render/material.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/reflect/content_library.h"

namespace platform {

namespace {

struct Library {
    std::mutex mutex;
    uint64_t generation = 0;  // of the content root the loaded materials were read under
    std::map<std::string, MaterialPtr, std::less<>> loaded;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// A new content root forgets what was read under the last one (the caller holds the lock).
void Follow(Library& lib) {
    const uint64_t now = ContentLibrary::Generation();
    if (lib.generation == now) return;
    lib.generation = now;
    lib.loaded.clear();
}

}  // namespace

MaterialPtr Materials::Load(const std::string& name, std::string& error) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // Must come before the lookup, or a material read under the previous content root would be
    // returned.
    Follow(lib);
    if (auto it = lib.loaded.find(name); it != lib.loaded.end()) return it->second;
    if (!ContentLibrary::CheckName("material", name, error)) return nullptr;
    std::string path = ContentLibrary::File("materials/" + name + ".json");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("no material \"{}\" ({} cannot be read)", name, path);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json json = Json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) {
        error = fmt::format("{}: not valid JSON", path);
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    material->name = name;
    FieldReader reader;
    if (!reader.Read(*material, json, path, "Material")) {
        error = reader.error();
        return nullptr;
    }
    // Stored only once the whole file has been read, so a failed name is tried from disk again
    // next time.
    lib.loaded.emplace(name, material);
    return material;
}

void Materials::Add(const std::string& name, MaterialPtr material) {
    std::lock_guard lock(Lib().mutex);
    // Following first keeps the next Load from dropping this entry over a root change that already
    // happened; a later change still drops it.
    Follow(Lib());
    material->name = name;
    Lib().loaded[name] = std::move(material);
}

void Materials::Clear() {
    std::lock_guard lock(Lib().mutex);
    Lib().loaded.clear();
}

const MaterialPtr& Materials::Default() {
    static const MaterialPtr material = [] {
        auto m = std::make_shared<Material>();
        m->name = "Default";
        return m;
    }();
    return material;
}

void FieldCodec<MaterialPtr>::Read(const Json& value, MaterialPtr& out, ReadContext& ctx) {
    if (value.is_null()) {
        out = nullptr;
        return;
    }
    if (!value.is_string())
        return ctx.Fail(fmt::format("expected a material name or null, got {}", detail::Describe(value)));
    std::string why;
    MaterialPtr material = Materials::Load(value.get_ref<const std::string&>(), why);
    if (!material) return ctx.Fail(why);
    // Reached only on success, so a failed read leaves `out` as it was.
    out = std::move(material);
}

Json FieldCodec<MaterialPtr>::Write(const MaterialPtr& value, const FieldWriter&) {
    return value ? Json(value->name) : Json(nullptr);
}

}  // namespace platform
