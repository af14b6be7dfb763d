// Finding components below an object by the objects' own active flags. While a subtree wakes, a parent's
// Awake runs before its children are marked active in the hierarchy, so "active descendants" asked for
// then are read from the own flags of the objects between.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// The first T on `object` or below it (depth first) on a path of objects whose own flags are set.
template <class T>
T* FirstOnActive(const platform::GameObject& object) {
    if (T* found = object.GetComponent<T>()) return found;
    for (platform::Transform* child : object.transform()->children())
        if (child->gameObject()->activeSelf())
            if (T* found = FirstOnActive<T>(*child->gameObject())) return found;
    return nullptr;
}

}  // namespace game
