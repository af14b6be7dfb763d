#include "platform/reflect/instantiate.h"

#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "platform/reflect/field_io.h"
#include "platform/scene/component_type.h"
#include "platform/scene/lifecycle.h"
#include "platform/scene/scene.h"

namespace platform {

namespace {

// Scratch space of one clone. Kept between calls so cloning a template again allocates nothing of its
// own; a stack of them because an Awake of a fresh copy may clone something in turn.
struct CloneWork {
    struct Node {
        const GameObject* source;
        int parent;  // index into nodes, -1 for the root
    };
    std::vector<Node> nodes;
    std::vector<GameObject*> made;
    std::vector<std::pair<const Component*, Component*>> components;
    std::vector<Transform*> stack;
    FieldCopier copier;
};

std::vector<std::unique_ptr<CloneWork>>& SpareWork() {
    static std::vector<std::unique_ptr<CloneWork>> spare;
    return spare;
}

struct WorkLease {
    std::unique_ptr<CloneWork> work;
    WorkLease() {
        auto& spare = SpareWork();
        if (spare.empty()) {
            work = std::make_unique<CloneWork>();
        } else {
            work = std::move(spare.back());
            spare.pop_back();
        }
    }
    ~WorkLease() {
        work->nodes.clear();
        work->made.clear();
        work->components.clear();
        work->stack.clear();
        work->copier.Clear();
        SpareWork().push_back(std::move(work));
    }
};

enum class Placement { Local, World, Given };

struct CloneRequest {
    const GameObject* original;
    Transform* parent;
    Placement placement;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    const Component* wanted = nullptr;  // its copy is returned through wantedCopy
};

Scene* TargetScene(const GameObject& original, Transform* parent) {
    if (parent && parent->gameObject() && parent->gameObject()->scene()) return parent->gameObject()->scene();
    if (original.scene()) return original.scene();
    Lifecycle* engine = Lifecycle::Current();
    return engine ? &engine->ActiveScene() : nullptr;
}

// Builds the switched-off copy; returns its root and, when asked, the copy of request.wanted.
GameObject* BuildCopy(const CloneRequest& request, Scene& scene, CloneWork& w, Ref<Component>& wantedCopy) {
    const GameObject& original = *request.original;

    // Snapshot the source subtree first, so a copy placed inside the original's own subtree is not
    // copied again. Breadth first: parents come before their children and each parent's children stay
    // in order, which is all that creation order needs.
    w.nodes.push_back({&original, -1});
    for (size_t i = 0; i < w.nodes.size(); ++i)
        for (Transform* child : w.nodes[i].source->transform()->children())
            w.nodes.push_back({child->gameObject(), static_cast<int>(i)});

    size_t mapped = 0;
    for (const auto& node : w.nodes) mapped += 1 + node.source->components().size();
    w.copier.Reserve(mapped);
    w.made.resize(w.nodes.size(), nullptr);

    // Pass 1: every object and component, so that a reference anywhere in the subtree can be remapped.
    Transform* rootParent = request.placement == Placement::World ? nullptr : request.parent;
    for (size_t i = 0; i < w.nodes.size(); ++i) {
        const GameObject& src = *w.nodes[i].source;
        GameObject* copy;
        if (i == 0) {
            copy = scene.CreateInactiveObject(src.name + "(Clone)", rootParent);
        } else {
            Transform* parent = w.made[static_cast<size_t>(w.nodes[i].parent)]->transform();
            copy =
                src.activeSelf() ? scene.CreateObject(src.name, parent) : scene.CreateInactiveObject(src.name, parent);
        }
        w.made[i] = copy;
        copy->tag = src.tag;
        copy->SetLayer(src.layer());
        Transform* t = copy->transform();
        const Transform* st = src.transform();
        t->SetLocalPosition(st->localPosition());
        t->SetLocalRotation(st->localRotation());
        t->SetLocalScale(st->localScale());
        w.copier.Map(src, *copy);
        w.copier.Map(*st, *t);
        for (const auto& owned : src.components()) {
            const Component* c = owned.get();
            if (c == st) continue;
            const ComponentType* type = c->type();
            if (!type || !type->create) {
                Log::ErrorF("Instantiate: component '{}' on '{}' cannot be created; the copy goes without it",
                            type ? type->name : "?", src.name);
                continue;
            }
            Component* cc = copy->AddComponent(*type);
            if (!cc) continue;
            cc->SetEnabled(c->enabled());
            w.copier.Map(*c, *cc);
            w.components.emplace_back(c, cc);
        }
    }

    // Pass 2: the listed fields, with references remapped.
    for (auto& [from, to] : w.components)
        if (from->type()->copy) from->type()->copy(*from, *to, w.copier);

    GameObject* root = w.made[0];
    Transform* rt = root->transform();
    const Transform* ot = original.transform();
    switch (request.placement) {
        case Placement::Given:
            rt->SetPositionAndRotation(request.position, request.rotation);
            break;
        case Placement::World:
            rt->SetPositionAndRotation(ot->position(), ot->rotation());
            if (request.parent) rt->SetParent(request.parent, true);
            break;
        case Placement::Local:
            if (!request.parent) rt->SetPositionAndRotation(ot->position(), ot->rotation());
            break;
    }

    if (request.wanted)
        if (Object* copy = w.copier.Find(request.wanted->handle())) wantedCopy = static_cast<Component*>(copy);
    return root;
}

GameObject* Clone(const CloneRequest& request, Component** wantedCopy) {
    const GameObject& original = *request.original;
    Scene* scene = TargetScene(original, request.parent);
    if (!scene || !original.transform()) {
        Log::ErrorF("Instantiate: no scene to put a copy of '{}' in", original.name);
        return nullptr;
    }
    Ref<GameObject> root;
    Ref<Component> wanted;
    {
        // Handed back before the copy wakes, so an Awake that clones in turn can reuse it.
        WorkLease lease;
        root = BuildCopy(request, *scene, *lease.work, wanted);
    }
    if (GameObject* r = root.Get()) r->SetActive(original.activeSelf());
    if (wantedCopy) *wantedCopy = wanted.Get();
    return root.Get();
}

}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    CloneRequest request{&original, parent, worldPositionStays && parent ? Placement::World : Placement::Local};
    return Clone(request, nullptr);
}

GameObject* Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    CloneRequest request{&original, parent, Placement::Given, position, rotation};
    return Clone(request, nullptr);
}

namespace detail {
Component* InstantiateComponent(const Component& component, Transform* parent) {
    if (!component.gameObject()) return nullptr;
    CloneRequest request{component.gameObject(), parent, Placement::Local};
    request.wanted = &component;
    Component* copy = nullptr;
    Clone(request, &copy);
    return copy;
}
}  // namespace detail

}  // namespace platform
