/*
 * Keeps one process-wide table from name to shared material, filled from JSON files on first
 * request or directly by code. One mutex guards the table and the content root, and it stays
 * locked for the whole of a load. The field codec turns a name in content into a pointer by
 * loading it, and writes a pointer back as its name.
 */
#include "platform/render/material.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#ifndef FLIPCROWD_CONTENT_DIR
#define FLIPCROWD_CONTENT_DIR "content"
#endif

namespace platform {

namespace {

struct Library {
    std::mutex mutex;
    std::string root = FLIPCROWD_CONTENT_DIR;
    std::map<std::string, MaterialPtr, std::less<>> loaded;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// No slash passes the character check, and ".." is refused anywhere: "a.b" passes, "a..b" does
// not. The cast matters because std::isalnum is undefined for a negative char.
bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' '))
            return false;
    return name.find("..") == std::string::npos;
}

}  // namespace

void Materials::SetContentRoot(std::string root) {
    std::lock_guard lock(Lib().mutex);
    Lib().root = std::move(root);
    // Entries loaded under the old root would otherwise hide files of the same name under the new
    // one. Entries made by Add go too.
    Lib().loaded.clear();
}

std::string Materials::ContentRoot() {
    std::lock_guard lock(Lib().mutex);
    return Lib().root;
}

MaterialPtr Materials::Load(const std::string& name, std::string& error) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // The lookup comes before the name check, so a material registered by Add is found even under
    // a name no file could have.
    if (auto it = lib.loaded.find(name); it != lib.loaded.end()) return it->second;
    // Names come from content; keep them inside the materials folder.
    if (!PlainName(name)) {
        error = fmt::format("\"{}\" is not a material name (letters, digits, '_', '-', '.', ' ')", name);
        return nullptr;
    }
    std::string path = lib.root + "/materials/" + name + ".json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("no material \"{}\" ({} cannot be read)", name, path);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a syntax error comes back as a discarded value.
    Json json = Json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) {
        error = fmt::format("{}: not valid JSON", path);
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    material->name = name;
    // Material has no MaterialPtr field. One would lead the reader back into Load through the
    // codec, locking this non-recursive mutex twice.
    FieldReader reader;
    if (!reader.Read(*material, json, path, "Material")) {
        error = reader.error();
        return nullptr;
    }
    // Reached only after a full read, so a failed name is tried afresh next time.
    lib.loaded.emplace(name, material);
    return material;
}

// Replaces an existing entry of that name; `material` must not be null.
void Materials::Add(const std::string& name, MaterialPtr material) {
    std::lock_guard lock(Lib().mutex);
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
    // On failure `out` keeps its earlier value.
    std::string why;
    MaterialPtr material = Materials::Load(value.get_ref<const std::string&>(), why);
    if (!material) return ctx.Fail(why);
    out = std::move(material);
}

Json FieldCodec<MaterialPtr>::Write(const MaterialPtr& value, const FieldWriter&) {
    return value ? Json(value->name) : Json(nullptr);
}

}  // namespace platform
