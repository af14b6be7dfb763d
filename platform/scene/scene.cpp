/*
 * Keeps a scene's objects in two lists: objects_ owns each one in no fixed order, while roots_
 * holds plain pointers in hierarchy order, which searches and teardown follow. Creation puts an
 * object in the owning list, links it under a parent or among the roots, and only then works out
 * its active state. Teardown hands each root to the current Lifecycle, or frees the objects
 * directly when there is none. Remove finds its object through the sceneIndex_ stored in it, so
 * that index must match the slot at all times.
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <iterator>

#include "platform/core/log.h"
#include "platform/scene/lifecycle.h"

namespace platform {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() { Clear(); }

GameObject* Scene::Create(std::string name, Transform* parent, bool active) {
    auto object = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
    GameObject* go = object.get();
    go->activeSelf_ = active;
    go->sceneIndex_ = static_cast<int>(objects_.size());
    objects_.push_back(std::move(object));
    if (parent && parent->gameObject()->tearingDown_) {
        // Its parent is past saving; a child made now would be freed unseen or left pointing at it.
        Log::ErrorF("'{}' was created under '{}', which is being destroyed; it is placed at the root instead", go->name,
                    parent->gameObject()->name);
        parent = nullptr;
    }
    // A parent from another scene is not linked; the object becomes a root of this one.
    if (parent && parent->gameObject()->scene() == this) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    } else {
        AddRoot(go);
    }
    // Must follow the linking, because the active state is computed from the parent's.
    go->RefreshActive();
    return go;
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) { return Create(std::move(name), parent, true); }

GameObject* Scene::CreateInactiveObject(std::string name, Transform* parent) {
    return Create(std::move(name), parent, false);
}

void Scene::AddRoot(GameObject* object, int index) {
    // The default -1, like an index past the end, appends.
    if (index < 0 || index > static_cast<int>(roots_.size())) index = static_cast<int>(roots_.size());
    roots_.insert(roots_.begin() + index, object);
}

void Scene::RemoveRoot(GameObject* object) {
    // From the back: what leaves the roots has mostly just come (a pooled copy, a falling body).
    auto it = std::find(roots_.rbegin(), roots_.rend(), object);
    // A reverse iterator's base() is one element further on: for B in {A, B, C} it is C, so
    // next(it).base() gives B.
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void Scene::Remove(GameObject* object) {
    int index = object->sceneIndex_;
    if (index < 0 || index >= static_cast<int>(objects_.size()) || objects_[index].get() != object) return;
    // Swap-remove keeps removal O(1); scene order is the roots' order, not this list's.
    std::unique_ptr<GameObject> doomed = std::move(objects_[index]);
    // The last slot is already null after the move, so it is only popped. Removing index 1 of 5
    // moves object 4 into slot 1.
    if (index != static_cast<int>(objects_.size()) - 1) {
        objects_[index] = std::move(objects_.back());
        objects_[index]->sceneIndex_ = index;
    }
    objects_.pop_back();
    doomed.reset();
}

GameObject* Scene::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        // A bare name: the first object with that name, depth first in scene order.
        std::vector<Transform*> stack;
        // Pushed last to first, so the first root, and below the first child, is popped first.
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back((*it)->transform());
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            if (t->gameObject()->name == path) return t->gameObject();
            for (auto c = t->children().rbegin(); c != t->children().rend(); ++c) stack.push_back(*c);
        }
        return nullptr;
    }
    std::string_view rootName = path.substr(0, slash);
    for (GameObject* root : roots_) {
        // Roots may share a name; if the rest of the path fails under one, the next is tried.
        if (root->name != rootName) continue;
        if (Transform* t = root->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

void Scene::HoldActivation(GameObject* root, bool activeWhenReleased) { held_.emplace_back(root, activeWhenReleased); }

void Scene::ReleaseHeld() {
    // Taken into a local first, since callbacks run by SetActive may hold further objects.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [ref, active] : held)
        if (GameObject* go = ref.Get()) go->SetActive(active);
}

void Scene::Clear() {
    held_.clear();
    Lifecycle* engine = Lifecycle::Current();
    while (!roots_.empty()) {
        // Read afresh each pass; the loop ends only because DestroyNow takes the root out of
        // roots_.
        GameObject* root = roots_.back();
        if (engine) {
            engine->DestroyNow(root);
        } else {
            RemoveRoot(root);
            // Frees all objects in the first pass; later passes only compare the remaining root
            // pointers, never follow them.
            objects_.clear();
        }
    }
    objects_.clear();
}

}  // namespace platform
