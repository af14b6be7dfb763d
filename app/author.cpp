// Contents:
//   1. Built objects, their fields and snapshots
//   2. The command line and the tools
//   3. Writing the changes back into the file's JSON
//   4. The checked save
//   5. The command

#include "app/author.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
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

// ---------------------------------------------------------------------------------------------------
// Built objects, their fields and snapshots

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

// ---------------------------------------------------------------------------------------------------
// The command line and the tools

// The command line: the scene and the content folder; a status when there is nothing to run.
std::optional<int> ReadArgs(const std::vector<std::string>& args, std::string& sceneName, std::string& content,
                            std::ostream& out, std::ostream& err) {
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
    return std::nullopt;
}

// One tool asked for its work, with a line saying what it did; false when the component is no tool or
// its generator was not asked.
bool RunTool(platform::Component* c, const std::string& type, const platform::GameObject& go, std::ostream& out) {
    if (auto* pattern = dynamic_cast<game::PatternGenerator*>(c)) {
        const bool asked = pattern->createPattern;
        pattern->Update();
        if (!asked) return false;
        out << fmt::format("{} {}: ran", type, ObjectPath(go));
        for (const std::string& g : pattern->ran()) out << " " << g;
        out << fmt::format("; template {} x {} x {} (length, width, height)\n", pattern->prefabLength,
                           pattern->prefabWidth, pattern->prefabHeight);
    } else if (auto* circle = dynamic_cast<game::CircleGenerater*>(c)) {
        const bool asked = circle->generate;
        circle->Update();
        if (!asked) return false;
        out << fmt::format("{} {}: a ring is made in play, not here\n", type, ObjectPath(go));
    } else if (auto* layout = dynamic_cast<game::TileChilds*>(c)) {
        layout->set = true;
        layout->Update();
        const size_t n = go.transform()->children().size();
        out << fmt::format("{} {}: {} tile{} laid out", type, ObjectPath(go), n, n == 1 ? "" : "s");
        if (n > 0)
            out << fmt::format(", multipliers 1 to {}",
                               game::DecimalText(game::TileMultiplier(layout->multiplier - layout->multiStep)));
        out << "\n";
    } else if (auto* gradient = dynamic_cast<game::ColorPattern*>(c)) {
        gradient->setColors = true;
        gradient->Update();
        if (gradient->colors.size() < 2)
            out << fmt::format("{} {}: fewer than 2 colours, nothing coloured\n", type, ObjectPath(go));
        else
            out << fmt::format("{} {}: {} tiles coloured\n", type, ObjectPath(go), gradient->tiles.size());
    } else {
        return false;
    }
    return true;
}

// The tools, in file order. The generators act on their own request flags; the tile tools are asked
// every time (their switches turned on), since a layout or a gradient is the same when run again.
int RunTools(const SceneData& data, const std::vector<platform::GameObject*>& made, std::ostream& out) {
    int requests = 0;
    for (size_t i = 0; i < data.objects.size(); ++i) {
        platform::GameObject* go = made[i];
        if (!go) continue;
        for (size_t k = 0; k < data.objects[i].components.size(); ++k) {
            platform::Component* c = go->components()[k + 1].get();  // the Transform comes first
            if (RunTool(c, data.objects[i].components[k].type->name, *go, out)) ++requests;
        }
    }
    return requests;
}

// ---------------------------------------------------------------------------------------------------
// Writing the changes back into the file's JSON

// Everything the tools changed goes back where the file says it: an object's own entry, the entry
// of the prefab instance it is the root of, or that instance's overrides for a component of the
// prefab. What only a prefab file could hold is reported and left.
class WriteBack {
public:
    WriteBack(const SceneData& data, Json& doc, std::ostream& out)
        : data_(data), doc_(doc), sceneDoc_(data.docs.front().get()), out_(out) {}

    // The object's changes since `before`; `childrenBefore` is how many children it had then.
    void Object(size_t i, platform::GameObject& go, const Snapshot& before, size_t childrenBefore) {
        const SceneData::ObjectDesc& o = data_.objects[i];
        const Snapshot now = Snap(go);
        Header(o, go, before, now);
        for (size_t k = 0; k < o.components.size() && k < now.fields.size(); ++k)
            Component(i, k, go, before.fields[k], now.fields[k]);
        Holders(o, go, childrenBefore);
    }

    int written() const { return written_; }

private:
    Json* EntryOf(const SceneData::ObjectDesc& o) const {
        if (o.doc != sceneDoc_ || o.repeated) return nullptr;
        return &doc_.at(Json::json_pointer(o.pointer));
    }

    void Note(const platform::GameObject& go, std::string_view what, const SceneData::Doc* where) {
        out_ << fmt::format("  {}: {} in {}: not written back\n", ObjectPath(go), what,
                            where ? where->path : std::string("a repeated instance"));
    }

    void Header(const SceneData::ObjectDesc& o, const platform::GameObject& go, const Snapshot& before,
                const Snapshot& now) {
        Json header = Changed(before.header, now.header);
        if (now.name != before.name) header["name"] = now.name;
        if (header.empty()) return;
        if (Json* entry = EntryOf(o)) {
            for (auto& [key, value] : header.items()) (*entry)[key] = value;
            ++written_;
        } else {
            Note(go, "its name or place", o.repeated ? nullptr : o.doc);
        }
    }

    void Component(size_t i, size_t k, platform::GameObject& go, const Json& was, const Json& is) {
        if (was == is || !is.is_object()) return;
        const SceneData::ObjectDesc& o = data_.objects[i];
        const SceneData::ComponentDesc& desc = o.components[k];
        const Json values = Fields(*go.components()[k + 1]);
        // The keys that moved, and those the entry already holds, each with its value now.
        auto update = [&](Json& fields) {
            for (auto& [key, value] : is.items())
                if (!was.contains(key) || was[key] != value || fields.contains(key)) fields[key] = values[key];
        };
        if (desc.doc == sceneDoc_) {
            update(doc_.at(Json::json_pointer(desc.pointer)));
            ++written_;
            return;
        }
        std::string key;
        Json* instance = nullptr;
        if (!OverrideOf(i, k, go, key, instance)) return;
        update((*instance)["overrides"][key]);
        ++written_;
    }

    // A prefab's component: an override on the nearest instance written in the scene file. An
    // override names the first component of its type on its object, so a later one cannot be.
    bool OverrideOf(size_t i, size_t k, const platform::GameObject& go, std::string& key, Json*& instance) {
        const SceneData::ObjectDesc& o = data_.objects[i];
        const SceneData::ComponentDesc& desc = o.components[k];
        std::string path;
        int root = static_cast<int>(i);
        while (root >= 0 && !(data_.objects[static_cast<size_t>(root)].instance &&
                              data_.objects[static_cast<size_t>(root)].doc == sceneDoc_)) {
            const SceneData::ObjectDesc& d = data_.objects[static_cast<size_t>(root)];
            path = path.empty() ? d.name : d.name + "/" + path;
            root = d.parent;
        }
        bool firstOfType = true;
        for (size_t e = 0; e < k; ++e) firstOfType = firstOfType && o.components[e].type != desc.type;
        instance = root >= 0 ? EntryOf(data_.objects[static_cast<size_t>(root)]) : nullptr;
        if (!instance || !firstOfType) {
            Note(go, desc.type->name, root >= 0 && !instance ? nullptr : desc.doc);
            return false;
        }
        key = path.empty() ? desc.type->name : path + ":" + desc.type->name;
        return true;
    }

    // Holders the tools made for themselves join the object in the file.
    void Holders(const SceneData::ObjectDesc& o, platform::GameObject& go, size_t childrenBefore) {
        const size_t childrenNow = go.transform()->children().size();
        if (childrenNow <= childrenBefore) return;
        Json* entry = EntryOf(o);
        if (!entry) {
            Note(go, "a holder made for it", o.repeated ? nullptr : o.doc);
            return;
        }
        if (!entry->contains("children")) (*entry)["children"] = Json::array();
        for (size_t c = childrenBefore; c < childrenNow; ++c)
            (*entry)["children"].push_back(platform::WriteObject(*go.transform()->children()[c]->gameObject()));
    }

    const SceneData& data_;
    Json& doc_;
    const SceneData::Doc* sceneDoc_;
    std::ostream& out_;
    int written_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// The checked save

// What goes back must load: a tool that renamed an object another entry names by path would otherwise
// leave a file the game refuses. Checked in memory, then written beside the file and swapped in, so the
// file stays as it was on any failure. The exit status.
int SaveChecked(const std::string& content, const std::string& sceneName, const std::string& scenePath,
                const Json& doc, std::ostream& err) {
    std::string error;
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
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The command

int RunAuthor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string sceneName, content = FLIPCROWD_CONTENT_DIR;
    if (auto status = ReadArgs(args, sceneName, content, out, err)) return *status;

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
    const std::string& scenePath = data->docs.front()->path;
    const std::vector<platform::GameObject*> made = MatchObjects(*data, scene);

    std::vector<Snapshot> before(made.size());
    std::vector<size_t> childrenBefore(made.size(), 0);
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i]) {
            before[i] = Snap(*made[i]);
            childrenBefore[i] = made[i]->transform()->children().size();
        }
    const int requests = RunTools(*data, made, out);
    WriteBack back(*data, doc, out);
    for (size_t i = 0; i < data->objects.size(); ++i)
        if (made[i]) back.Object(i, *made[i], before[i], childrenBefore[i]);
    scene.Clear();
    if (back.written() > 0)
        if (int status = SaveChecked(content, sceneName, scenePath, doc, err)) return status;
    out << fmt::format("{} request{} taken, {} written to {}\n", requests, requests == 1 ? "" : "s", back.written(),
                       scenePath);
    return 0;
}

}  // namespace app
