// Building parsed data: every object switched off, its header and components' fields, then every
// reference resolved against the file's names, then the types' Validate, then their Warnings (logged).
#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/reflect/content_path.h"
#include "platform/scene/component_type.h"
#include "platform/scene/scene.h"
#include "platform/scenefile/parser.h"

namespace platform {

namespace {

using scenefile::ComponentDesc;
using scenefile::Layer;
using scenefile::ObjectDesc;
using scenefile::Scope;

std::string RefError(const PendingRef& ref, std::string_view what) {
    return fmt::format("{}: {}: {}", ref.file, ref.pointer, what);
}

// Walks `rest` down from `from`. An empty `rest` gives `from` itself, so a path that is just a
// root's name means that root. A null start or a missing step gives null, which Resolve reports as
// "no object at".
GameObject* FindBelow(GameObject* from, std::string_view rest) {
    if (!from) return nullptr;
    if (rest.empty()) return from;
    Transform* t = from->transform()->Find(rest);
    return t ? t->gameObject() : nullptr;
}

// Turns a reference's text into an object of this build and binds it. The context is the Layer
// that held the text, put there by BuildObjects, and its scope picks the names to search. So a
// path inside a prefab is looked up among that copy's names, while one in an instance's override
// is looked up in the file that wrote the override.
bool Resolve(const SceneData& data, const std::vector<GameObject*>& made, const PendingRef& ref, std::string& error) {
    const Layer& layer = *static_cast<const Layer*>(ref.context);
    const Scope& scope = data.scopes[static_cast<size_t>(layer.scope)];
    std::string_view text = ref.text;
    GameObject* target = nullptr;
    if (text.front() == '#') {
        std::string_view id = text.substr(1);
        for (const auto& [name, index] : scope.ids)
            if (name == id) {
                target = made[static_cast<size_t>(index)];
                break;
            }
        if (!target) {
            error = RefError(ref, fmt::format("no object with id \"{}\" in this file", id));
            return false;
        }
    } else if (text == "." || text.starts_with("./")) {
        // A negative base means the layer has no object to start "./" from, as in a plain scene
        // file. An instance's overrides carry that instance's root as their base.
        if (layer.base < 0) {
            error = RefError(
                ref,
                fmt::format("\"{}\": a \"./\" path works only inside a prefab or in an instance's overrides", text));
            return false;
        }
        // Both "." and "./" are at most two characters, so they name the base object itself;
        // "./Arm/Hand" looks for "Arm/Hand" below it.
        target =
            FindBelow(made[static_cast<size_t>(layer.base)], text.size() > 2 ? text.substr(2) : std::string_view{});
    } else {
        auto [first, rest] = SplitFirst(text);
        // Root names may repeat, so a root with the right name but without the rest of the path is
        // passed over and the next one is tried. For "Tank/Gun" with two roots "Tank", the first
        // that has a "Gun" wins. The assignment in the condition leaves `target` null when none
        // fits, which the check below needs.
        for (const auto& [name, index] : scope.roots) {
            if (name != first) continue;
            if ((target = FindBelow(made[static_cast<size_t>(index)], rest))) break;
        }
    }
    if (!target) {
        error = RefError(ref, fmt::format("no object at \"{}\"", text));
        return false;
    }
    // The object exists, but the slot may want a component of it; binding fails when the object
    // has none of the needed type.
    if (!ref.bind(ref.slot, *target)) {
        error = RefError(ref, fmt::format("\"{}\" has no {} component", text, ref.needs()));
        return false;
    }
    return true;
}

// Makes every object of `data`; roots go under `parent`, switched off. With `hold`, the roots are handed
// to Scene::HoldActivation; otherwise the caller switches them on. `roots` gets the roots made. Without a
// `report` the first fault ends the build (in `error`); with one every fault is noted there and the build
// goes on, leaving what failed unset, and warnings are noted instead of logged.
bool BuildObjects(const SceneData& data, Scene& scene, Transform* parent, bool hold, std::vector<GameObject*>& roots,
                  std::string& error, BuildReport* report = nullptr) {
    // Runs parallel to data.objects, since parents, layer bases, root names and ids are indexes
    // into that list. The parser adds an object before its children, so a parent's entry is filled
    // by the time a child reads it.
    std::vector<GameObject*> made(data.objects.size(), nullptr);
    std::vector<std::vector<Component*>> components(report ? data.objects.size() : 0);
    std::vector<PendingRef> refs;
    std::vector<std::pair<Component*, const ComponentDesc*>> built;
    std::vector<FieldReader::Layer> layers;
    // References met while reading fields are gathered in `refs` instead of being looked up at
    // once, because their target may be an object made later in the loop.
    FieldReader reader(&refs);
    // Notes a fault; false when it ends the build.
    auto fault = [&](std::string message, const ComponentDesc* desc) {
        if (!report) {
            error = std::move(message);
            return false;
        }
        report->errors.push_back({std::move(message), desc});
        return true;
    };
    for (size_t i = 0; i < data.objects.size(); ++i) {
        const ObjectDesc& o = data.objects[i];
        GameObject* go;
        // A negative parent marks a root. Roots start inactive whatever their header says, and the
        // header's flag is applied later by HoldActivation or by BuildPrefab. A child can take its
        // own flag at once, as the root above it is still off.
        if (o.parent < 0) {
            go = scene.CreateInactiveObject(o.name, parent);
            roots.push_back(go);
            if (hold) scene.HoldActivation(go, o.header.active);
        } else {
            Transform* p = made[static_cast<size_t>(o.parent)]->transform();
            go = o.header.active ? scene.CreateObject(o.name, p) : scene.CreateInactiveObject(o.name, p);
        }
        made[i] = go;
        o.header.ApplyTo(*go);
        for (const ComponentDesc& c : o.components) {
            Component* component = go->AddComponent(*c.type);
            // A null is stored too, so that the k-th entry here stays the k-th component of the
            // description even after a failed creation.
            if (report) components[i].push_back(component);
            if (!component) {
                if (!fault(fmt::format("{}: {}: component type \"{}\" could not be created", c.doc->path, c.pointer,
                                       c.type->name),
                           &c))
                    return false;
                continue;
            }
            layers.clear();
            // Layers keep their order: the component's own entry, then overrides from the
            // innermost instance outwards. The address of `l` comes back as the reference's
            // context in Resolve, so `data` must stay unchanged and alive until the references are
            // bound.
            for (const Layer& l : c.layers) layers.push_back(FieldReader::Layer{l.object, l.doc->path, l.pointer, &l});
            if (!reader.Read(*component, *c.type, layers, "type")) {
                if (!fault(reader.error(), &c)) return false;
                // The reader is shared by the whole build, so a fault already noted is cleared
                // before the next component. The faulty component still joins `built` and gets
                // validated with the fields it has.
                reader.ClearError();
            }
            built.emplace_back(component, &c);
        }
    }
    for (const PendingRef& ref : refs) {
        std::string why;
        // `fault` runs only when Resolve has failed, and it returns true in report mode, so there
        // the loop moves on to the next reference.
        if (!Resolve(data, made, ref, why) && !fault(std::move(why), nullptr)) return false;
    }
    // Validation waits until the references have been resolved, so a type can check its references
    // as well as its plain values.
    for (auto& [component, desc] : built) {
        if (!desc->type->validate) continue;
        std::string why;
        if (!desc->type->validate(*component, why) && !fault(ComponentMessage(*desc, why), desc)) return false;
    }
    std::vector<std::string> warnings;
    for (auto& [component, desc] : built) {
        if (!desc->type->warnings) continue;
        warnings.clear();
        desc->type->warnings(*component, warnings);
        for (const std::string& why : warnings) {
            if (report)
                report->warnings.push_back({ComponentMessage(*desc, why), desc});
            else
                Log::Warning(ComponentMessage(*desc, why));
        }
    }
    // Handed over at the very end, so an exception during the build leaves both lists of the
    // report empty while the errors noted so far remain.
    if (report) {
        report->objects = std::move(made);
        report->components = std::move(components);
    }
    return true;
}

}  // namespace

// A message at its component; one that starts with a pointer inside the component ("/onClick/0/method:
// ...") points into the layer that gave that field (an instance's override, say).
std::string ComponentMessage(const SceneData::ComponentDesc& desc, const std::string& why) {
    if (!why.starts_with('/'))
        return fmt::format("{}: {}: {}", desc.doc->path, desc.pointer,
                           why.empty() ? "rejected by " + desc.type->name : why);
    // Cuts the top-level field name out of the pointer: "/onClick/0/method: missing" becomes
    // "onClick/0/method" and then "onClick". Without a ": " the rest of the text is taken.
    std::string key(SplitFirst(std::string_view(why).substr(1, why.find(": ") - 1)).first);
    // Undoes JSON Pointer escaping so the key can be compared with the raw JSON keys. "~1" has to
    // go before "~0": "~01" then ends as "~1", where the other order would turn it into "/".
    for (size_t at; (at = key.find("~1")) != std::string::npos;) key.replace(at, 2, "/");
    for (size_t at; (at = key.find("~0")) != std::string::npos;) key.replace(at, 2, "~");
    // Searched from the back, because later layers override earlier ones and the last one holding
    // the key gave the value. When no layer has it, the message falls back to the component's own
    // entry.
    for (auto l = desc.layers.rbegin(); l != desc.layers.rend(); ++l)
        if (l->object->contains(key)) return fmt::format("{}: {}{}", l->doc->path, l->pointer, why);
    return fmt::format("{}: {}{}", desc.doc->path, desc.pointer, why);
}

// Places a message about an object's header. Entries run from the innermost prefab file to the
// outermost instance, so the search goes backwards to the one that set the key. If "/position" is
// set in the prefab and the instance sets just a name, the message points into the prefab's file.
// When no entry has the key, the last one is named; with no entries the text is returned bare.
std::string ObjectMessage(const SceneData::ObjectDesc& object, const std::string& why) {
    if (object.entries.empty()) return why;
    const Layer* at = &object.entries.back();
    if (why.starts_with('/')) {
        std::string key = why.substr(1, why.find(": ") - 1);
        for (auto e = object.entries.rbegin(); e != object.entries.rend(); ++e)
            if (e->object->contains(key)) {
                at = &*e;
                break;
            }
        return fmt::format("{}: {}{}", at->doc->path, at->pointer, why);
    }
    return fmt::format("{}: {}: {}", at->doc->path, at->pointer, why);
}

// The result of BuildObjects is not used, since with a report it does not stop at faults; success
// means the error list is empty. An exception does end the build and becomes one more error, tied
// to no component.
bool FileSceneSource::BuildForReport(const SceneData& data, Scene& scene, BuildReport& report) {
    report = BuildReport{};
    std::vector<GameObject*> roots;
    std::string error;
    try {
        BuildObjects(data, scene, nullptr, true, roots, error, &report);
    } catch (const std::exception& e) {
        report.errors.push_back({fmt::format("{}: could not be built: {}", data.path, e.what()), nullptr});
    }
    return report.errors.empty();
}

bool FileSceneSource::Build(const SceneData& data, Scene& scene, std::string& error) {
    try {
        std::vector<GameObject*> roots;
        return BuildObjects(data, scene, nullptr, true, roots, error);
    } catch (const std::exception& e) {
        error = fmt::format("{}: could not be built: {}", data.path, e.what());
        return false;
    }
}

// Builds under `parent` without holding activation, so the roots are switched on here once the
// whole prefab is built. On failure, or on an exception, the roots made so far are destroyed
// through the current engine, if there is one, and null is returned with `error` set.
GameObject* BuildPrefab(const SceneData& data, Scene& scene, Transform* parent, std::string& error) {
    std::vector<GameObject*> roots;
    bool ok = false;
    try {
        ok = BuildObjects(data, scene, parent, false, roots, error);
    } catch (const std::exception& e) {
        error = fmt::format("{}: could not be built: {}", data.path, e.what());
    }
    if (!ok) {
        Engine* engine = Engine::CurrentOrNull();
        for (GameObject* root : roots)
            if (engine) engine->DestroyImmediate(root);
        return nullptr;
    }
    std::vector<Ref<GameObject>> held(roots.begin(), roots.end());
    // `i` walks the descriptions and `r` the roots, which were collected in the same order. With
    // parents -1, 0, -1, object 0 pairs with root 0, object 1 is skipped and object 2 pairs with
    // root 1. Each Ref is asked again right before use, and a root that is gone by then is
    // skipped.
    for (size_t i = 0, r = 0; i < data.objects.size() && r < held.size(); ++i) {
        if (data.objects[i].parent >= 0) continue;
        if (GameObject* go = held[r++].Get()) go->SetActive(data.objects[i].header.active);
    }
    return held.empty() ? nullptr : held[0].Get();
}

}  // namespace platform
