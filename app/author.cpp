#include "app/author.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/options.h"
#include "game/crowd/circle_generater.h"
#include "game/crowd/pattern_generator.h"
#include "game/finish/bonus_tile.h"
#include "game/finish/color_pattern.h"
#include "game/finish/tile_childs.h"
#include "game/register_components.h"
#include "platform/runtime/engine.h"
#include "platform/scene/scene.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/app.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using platform::Json;
using platform::ObjectPath;
using platform::SceneData;

// The built object of each parsed object: the same child positions from the same root.
std::vector<platform::GameObject*> MatchObjects(const SceneData& data, const platform::Scene& scene) {
    std::vector<platform::GameObject*> made(data.objects.size(), nullptr);
    size_t root = 0;
    for (size_t i = 0; i < data.objects.size(); ++i) {
        const SceneData::ObjectDesc& o = data.objects[i];
        if (o.parent < 0) {
            if (root < scene.roots().size()) made[i] = scene.roots()[root];
            ++root;
        }
        platform::GameObject* go = made[i];
        if (!go) continue;
        for (size_t c = 0; c < o.children.size() && c < go->transform()->children().size(); ++c)
            made[static_cast<size_t>(o.children[c])] = go->transform()->children()[c]->gameObject();
    }
    return made;
}

// A component's fields as the file writes them; with `byIdentity`, references name their target object
// by identity instead of by path, so that a renamed target does not count as a changed reference.
Json Fields(const platform::Component& c, bool byIdentity = false) {
    Json entry = Json::object();
    platform::FieldWriter::Namer identity = [](const platform::GameObject& go) {
        return fmt::format("@{}", static_cast<const void*>(&go));
    };
    platform::FieldWriter writer(entry, byIdentity ? identity : platform::FieldWriter::Namer{});
    c.type()->write(c, writer);
    return entry;
}

// What the file could say about an object: its name, header and each component's fields.
struct Snapshot {
    std::string name;
    Json header;
    std::vector<Json> fields;  // per component after the Transform; null for a type without a field list
};

Snapshot Snap(const platform::GameObject& go) {
    Snapshot s;
    s.name = go.name;
    platform::FieldWriter(s.header).WriteFields(platform::ObjectHeader::Of(go));
    for (size_t k = 1; k < go.components().size(); ++k) {
        const platform::Component& c = *go.components()[k];
        s.fields.push_back(c.type() && c.type()->write ? Fields(c, true) : Json());
    }
    return s;
}

// The keys of `after` whose values differ from `before`'s.
Json Changed(const Json& before, const Json& after) {
    Json out = Json::object();
    for (auto& [key, value] : after.items())
        if (!before.contains(key) || before[key] != value) out[key] = value;
    return out;
}

}  // namespace

int RunAuthor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string sceneName, content = FLIPCROWD_CONTENT_DIR;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--content" && i + 1 < args.size()) {
            content = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            out << "Usage: flipcrowd author SCENE [--content DIR]\n"
                   "Runs the level-building tools of content/scenes/SCENE.json and writes the file back.\n";
            return 0;
        } else if (sceneName.empty() && !args[i].starts_with("-")) {
            sceneName = args[i];
        } else {
            err << "flipcrowd author: unexpected argument '" << args[i] << "'\n";
            return kUsageError;
        }
    }
    if (sceneName.empty()) {
        err << "flipcrowd author: name the scene to work on (flipcrowd author Game)\n";
        return kUsageError;
    }

    game::RegisterComponents();
    const bool wasPlaying = platform::Application::IsPlaying();
    platform::Application::SetPlaying(false);
    struct Restore {
        bool playing;
        ~Restore() { platform::Application::SetPlaying(playing); }
    } restore{wasPlaying};

    platform::Engine engine;
    platform::FileSceneSource source(content);
    std::string error;
    std::shared_ptr<const SceneData> data = source.Parse(sceneName, error);
    if (!data) {
        err << "flipcrowd author: " << error << "\n";
        return kUsageError;
    }
    // Built but never woken: nothing of the game runs, only the tools are asked for their work.
    platform::Scene scene(sceneName);
    if (!source.Build(*data, scene, error)) {
        err << "flipcrowd author: " << error << "\n";
        return kUsageError;
    }
    Json doc = data->docs.front()->json;
    const SceneData::Doc* sceneDoc = data->docs.front().get();
    const std::string& scenePath = sceneDoc->path;
    const std::vector<platform::GameObject*> made = MatchObjects(*data, scene);

    std::vector<Snapshot> before(made.size());
    std::vector<size_t> childrenBefore(made.size(), 0);
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i]) {
            before[i] = Snap(*made[i]);
            childrenBefore[i] = made[i]->transform()->children().size();
        }

    // The tools, in file order. The generators act on their own request flags; the tile tools are asked
    // every time (their switches turned on), since a layout or a gradient is the same when run again.
    int requests = 0;
    for (size_t i = 0; i < data->objects.size(); ++i) {
        platform::GameObject* go = made[i];
        if (!go) continue;
        for (size_t k = 0; k < data->objects[i].components.size(); ++k) {
            const SceneData::ComponentDesc& desc = data->objects[i].components[k];
            platform::Component* c = go->components()[k + 1].get();  // the Transform comes first
            if (auto* pattern = dynamic_cast<game::PatternGenerator*>(c)) {
                const bool asked = pattern->createPattern;
                pattern->Update();
                if (!asked) continue;
                ++requests;
                out << fmt::format("{} {}: ran", desc.type->name, ObjectPath(*go));
                for (const std::string& g : pattern->ran()) out << " " << g;
                out << fmt::format("; template {} x {} x {} (length, width, height)\n", pattern->prefabLength,
                                   pattern->prefabWidth, pattern->prefabHeight);
            } else if (auto* circle = dynamic_cast<game::CircleGenerater*>(c)) {
                const bool asked = circle->generate;
                circle->Update();
                if (!asked) continue;
                ++requests;
                out << fmt::format("{} {}: a ring is made in play, not here\n", desc.type->name, ObjectPath(*go));
            } else if (auto* layout = dynamic_cast<game::TileChilds*>(c)) {
                layout->set = true;
                layout->Update();
                ++requests;
                const size_t n = go->transform()->children().size();
                out << fmt::format("{} {}: {} tile{} laid out", desc.type->name, ObjectPath(*go), n, n == 1 ? "" : "s");
                if (n > 0)
                    out << fmt::format(", multipliers 1 to {}",
                                       game::DecimalText(game::TileMultiplier(layout->multiplier - layout->multiStep)));
                out << "\n";
            } else if (auto* gradient = dynamic_cast<game::ColorPattern*>(c)) {
                gradient->setColors = true;
                gradient->Update();
                ++requests;
                if (gradient->colors.size() < 2)
                    out << fmt::format("{} {}: fewer than 2 colours, nothing coloured\n", desc.type->name,
                                       ObjectPath(*go));
                else
                    out << fmt::format("{} {}: {} tiles coloured\n", desc.type->name, ObjectPath(*go),
                                       gradient->tiles.size());
            }
        }
    }

    // Everything the tools changed goes back where the file says it: an object's own entry, the entry
    // of the prefab instance it is the root of, or that instance's overrides for a component of the
    // prefab. What only a prefab file could hold is reported and left.
    auto entryOf = [&](const SceneData::ObjectDesc& o) -> Json* {
        if (o.doc != sceneDoc || o.repeated) return nullptr;
        return &doc.at(Json::json_pointer(o.pointer));
    };
    int written = 0;
    auto note = [&](const platform::GameObject& go, std::string_view what, const SceneData::Doc* where) {
        out << fmt::format("  {}: {} in {}: not written back\n", ObjectPath(go), what,
                           where ? where->path : std::string("a repeated instance"));
    };
    for (size_t i = 0; i < data->objects.size(); ++i) {
        platform::GameObject* go = made[i];
        if (!go) continue;
        const SceneData::ObjectDesc& o = data->objects[i];
        const Snapshot now = Snap(*go);

        Json header = Changed(before[i].header, now.header);
        if (now.name != before[i].name) header["name"] = now.name;
        if (!header.empty()) {
            if (Json* entry = entryOf(o)) {
                for (auto& [key, value] : header.items()) (*entry)[key] = value;
                ++written;
            } else {
                note(*go, "its name or place", o.repeated ? nullptr : o.doc);
            }
        }

        for (size_t k = 0; k < o.components.size() && k < now.fields.size(); ++k) {
            const Json& was = before[i].fields[k];
            const Json& is = now.fields[k];
            if (was == is || !is.is_object()) continue;
            const SceneData::ComponentDesc& desc = o.components[k];
            const Json values = Fields(*go->components()[k + 1]);
            // The keys that moved, and those the entry already holds, each with its value now.
            auto update = [&](Json& fields) {
                for (auto& [key, value] : is.items())
                    if (!was.contains(key) || was[key] != value || fields.contains(key)) fields[key] = values[key];
            };
            if (desc.doc == sceneDoc) {
                update(doc.at(Json::json_pointer(desc.pointer)));
                ++written;
                continue;
            }
            // A prefab's component: an override on the nearest instance written in the scene file. An
            // override names the first component of its type on its object, so a later one cannot be.
            std::string path;
            int root = static_cast<int>(i);
            while (root >= 0 && !(data->objects[static_cast<size_t>(root)].instance &&
                                  data->objects[static_cast<size_t>(root)].doc == sceneDoc)) {
                const SceneData::ObjectDesc& d = data->objects[static_cast<size_t>(root)];
                path = path.empty() ? d.name : d.name + "/" + path;
                root = d.parent;
            }
            bool firstOfType = true;
            for (size_t e = 0; e < k; ++e) firstOfType = firstOfType && o.components[e].type != desc.type;
            Json* instance = root >= 0 ? entryOf(data->objects[static_cast<size_t>(root)]) : nullptr;
            if (!instance || !firstOfType) {
                note(*go, desc.type->name, root >= 0 && !instance ? nullptr : desc.doc);
                continue;
            }
            const std::string key = path.empty() ? desc.type->name : path + ":" + desc.type->name;
            update((*instance)["overrides"][key]);
            ++written;
        }

        // Holders the tools made for themselves join the object in the file.
        const size_t childrenNow = go->transform()->children().size();
        if (childrenNow > childrenBefore[i]) {
            if (Json* entry = entryOf(o)) {
                if (!entry->contains("children")) (*entry)["children"] = Json::array();
                for (size_t c = childrenBefore[i]; c < childrenNow; ++c)
                    (*entry)["children"].push_back(
                        platform::WriteObject(*go->transform()->children()[c]->gameObject()));
            } else {
                note(*go, "a holder made for it", o.repeated ? nullptr : o.doc);
            }
        }
    }
    scene.Clear();
    if (written > 0) {
        // What goes back must load: a tool that renamed an object another entry names by path would
        // otherwise leave a file the game refuses. Checked in memory; the file stays as it was.
        platform::FileSceneSource check(content);
        check.AddText("scenes/" + sceneName + ".json", doc.dump(2));
        platform::Scene rebuilt(sceneName);
        std::shared_ptr<const SceneData> reread = check.Parse(sceneName, error);
        if (!reread || !check.Build(*reread, rebuilt, error)) {
            err << "flipcrowd author: the tools' changes would not load, so " << scenePath
                << " is left as it was: " << error << "\n";
            return 1;
        }
        rebuilt.Clear();
        const fs::path target = scenePath;
        const fs::path temp = target.string() + ".author-tmp";
        {
            std::ofstream file(temp, std::ios::trunc);
            file << doc.dump(2) << "\n";
            file.flush();
            if (!file) {
                err << "flipcrowd author: could not write " << temp.string() << "\n";
                fs::remove(temp);
                return 1;
            }
        }
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec) {
            err << "flipcrowd author: could not replace " << target.string() << ": " << ec.message() << "\n";
            fs::remove(temp);
            return 1;
        }
    }
    out << fmt::format("{} request{} taken, {} written to {}\n", requests, requests == 1 ? "" : "s", written,
                       scenePath);
    return 0;
}

}  // namespace app
