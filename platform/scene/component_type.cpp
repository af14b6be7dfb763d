/*
 * Keeps one record per C++ type in a process-wide registry with two indexes. Entry() makes a
 * record reachable by type only; Rename() is what adds it to the name index. A type used but never
 * renamed is therefore found by its type_index, but not by name or in All().
 */
#include "platform/scene/component_type.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {
struct Registry {
    // Owns the records; each sits in its own allocation, so pointers and references to it survive
    // a rehash.
    std::unordered_map<std::type_index, std::unique_ptr<ComponentType>> byType;
    std::map<std::string, ComponentType*, std::less<>> byName;
};
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

const ComponentAction* ComponentType::FindAction(std::string_view actionName) const {
    for (auto& a : actions)
        if (a.name == actionName) return &a;
    return nullptr;
}

ComponentType& ComponentRegistry::Entry(std::type_index type, std::string_view fallbackName) {
    auto& r = TheRegistry();
    auto it = r.byType.find(type);
    // An existing record keeps its name; fallbackName matters only on first use.
    if (it != r.byType.end()) return *it->second;
    auto entry = std::make_unique<ComponentType>();
    entry->name = std::string(fallbackName);
    entry->cppType = type;
    ComponentType& ref = *entry;
    r.byType.emplace(type, std::move(entry));
    return ref;
}

void ComponentRegistry::Rename(ComponentType& type, std::string name) {
    auto& r = TheRegistry();
    auto it = r.byName.find(type.name);
    // The old name may be a fallback that was never indexed, or may now belong to another type,
    // whose entry must stay.
    if (it != r.byName.end() && it->second == &type) r.byName.erase(it);
    type.name = std::move(name);
    r.byName[type.name] = &type;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    auto& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

// The result is in name order, since the map is sorted.
std::vector<const ComponentType*> ComponentRegistry::All() {
    std::vector<const ComponentType*> out;
    for (auto& [name, type] : TheRegistry().byName) out.push_back(type);
    return out;
}

}  // namespace platform
