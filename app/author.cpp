#include "app/author.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/options.h"
#include "game/crowd/circle_generater.h"
#include "game/crowd/pattern_generator.h"
#include "game/register_components.h"
#include "platform/runtime/engine.h"
#include "platform/scene/scene.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/app.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using platform::Json;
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

Json Fields(const platform::Component& c) {
    Json entry = Json::object();
    platform::FieldWriter writer(entry);
    c.type()->write(c, writer);
    return entry;
}

std::string PathOf(const platform::GameObject& go) {
    std::string path = go.name;
    for (const platform::Transform* t = go.transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name + "/" + path;
    return path;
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
    const std::string& scenePath = data->docs.front()->path;
    const std::vector<platform::GameObject*> made = MatchObjects(*data, scene);
    int requests = 0, written = 0;
    for (size_t i = 0; i < data->objects.size(); ++i) {
        platform::GameObject* go = made[i];
        if (!go) continue;
        const SceneData::ObjectDesc& o = data->objects[i];
        const size_t childrenBefore = go->transform()->children().size();
        for (size_t k = 0; k < o.components.size(); ++k) {
            const SceneData::ComponentDesc& desc = o.components[k];
            platform::Component* c = go->components()[k + 1].get();  // the Transform comes first
            auto* pattern = dynamic_cast<game::PatternGenerator*>(c);
            auto* circle = dynamic_cast<game::CircleGenerater*>(c);
            if (!pattern && !circle) continue;
            const bool asked = pattern ? pattern->createPattern : circle->generate;
            const Json before = Fields(*c);
            c->Update();
            const Json after = Fields(*c);
            if (!asked) continue;
            ++requests;
            out << fmt::format("{} {}", desc.type->name, PathOf(*go));
            if (pattern) {
                out << ": ran";
                for (const std::string& g : pattern->ran()) out << " " << g;
                out << fmt::format("; template {} x {} x {} (length, width, height)", pattern->prefabLength,
                                   pattern->prefabWidth, pattern->prefabHeight);
            } else if (circle->generate) {
                out << ": a ring is made in play, not here";
            }
            out << "\n";
            if (desc.doc->path != scenePath) {
                out << "  in " << desc.doc->path << ": not written back\n";
                continue;
            }
            Json& entry = doc.at(Json::json_pointer(desc.pointer));
            for (auto& [key, value] : after.items())
                if (!before.contains(key) || before[key] != value || entry.contains(key)) entry[key] = value;
            ++written;
        }
        // Holders the tools made for themselves join the object in the file.
        const std::string objectPointer =
            o.components.empty()
                ? std::string()
                : o.components.front().pointer.substr(0, o.components.front().pointer.rfind("/components/"));
        if (go->transform()->children().size() > childrenBefore && !objectPointer.empty() &&
            o.components.front().doc->path == scenePath) {
            Json& object = doc.at(Json::json_pointer(objectPointer));
            if (!object.contains("children")) object["children"] = Json::array();
            for (size_t c = childrenBefore; c < go->transform()->children().size(); ++c)
                object["children"].push_back(platform::WriteObject(*go->transform()->children()[c]->gameObject()));
        }
    }
    scene.Clear();
    if (written > 0) {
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
