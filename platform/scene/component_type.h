// Component types and their field lists.
//
// Every component type that scene files may name is registered once at start-up (see
// game/register_components.cpp and RegisterEngineComponents()) with:
//     ComponentRegistry::Register<GameController>("GameController");
// A registered type describes its fields ONCE, in declaration order, with one member template:
//     template <class V> void Fields(V& v) {
//         v.Field("_ActivateDist", _ActivateDist);
//         v.Field("_UIManager", _UIManager);        // Ref<UIManager>: a path or #id in files
//         v.Action("StartGame", &GameController::StartGame);   // a button may call it by name
//     }
// That one list drives loading and saving scene files (FieldReader/FieldWriter), cloning (FieldCopier,
// which remaps references into the cloned subtree) and debug dumps. Fields not listed are run-time state:
// a clone starts them from their defaults.
//
// Supported field types: bool, int, float, double, std::string, enums (stored as their number), glm::vec2/3/4,
// glm::quat (euler degrees in files), Color, Ref<GameObject>, Ref<Transform>, Ref<AnyComponent>, nested
// records that have their own Fields(V&), types with a FieldCodec (field_io.h), and std::vector of any of these.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace platform {

class Component;
class Collider;
struct Collision;
class FieldReader;
class FieldWriter;
class FieldCopier;

struct ComponentAction {
    std::string name;
    void (Component::*method)() = nullptr;
};

struct ComponentType {
    std::string name;
    std::type_index cppType = typeid(void);
    std::unique_ptr<Component> (*create)() = nullptr;
    void (*read)(Component&, FieldReader&) = nullptr;
    void (*write)(const Component&, FieldWriter&) = nullptr;
    void (*copy)(const Component& from, Component& to, FieldCopier&) = nullptr;
    std::vector<ComponentAction> actions;
    // Callbacks the type does not override, known when the type is compiled, so the engine never lists
    // them. Bits: 1 FixedUpdate, 2 Update, 4 LateUpdate; 8 OnTriggerEnter, 16 OnTriggerStay, 32 OnTriggerExit,
    // 64 OnCollisionEnter (the physics module tells only the components that override one).
    unsigned unusedCallbacks = 0;

    const ComponentAction* FindAction(std::string_view actionName) const;
};

class ComponentRegistry {
public:
    // Registers T under `name` with its field list (defined in platform/register.h).
    template <class T>
    static ComponentType& Register(std::string name);

    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    static std::vector<const ComponentType*> All();

    // Used by ComponentTypeOf<T>() and Register<T>(): the one entry for a C++ type, made on first use.
    static ComponentType& Entry(std::type_index type, std::string_view fallbackName);
    static void Rename(ComponentType& type, std::string name);
};

namespace detail {
// &T::Update names Component::Update exactly when neither T nor a base between overrides it.
template <class T>
constexpr unsigned UnusedCallbacksOf() {
    using Base = void (Component::*)();
    using TriggerBase = void (Component::*)(Collider&);
    using CollisionBase = void (Component::*)(const Collision&);
    return (std::is_same_v<decltype(&T::FixedUpdate), Base> ? 1u : 0u) |
           (std::is_same_v<decltype(&T::Update), Base> ? 2u : 0u) |
           (std::is_same_v<decltype(&T::LateUpdate), Base> ? 4u : 0u) |
           (std::is_same_v<decltype(&T::OnTriggerEnter), TriggerBase> ? 8u : 0u) |
           (std::is_same_v<decltype(&T::OnTriggerStay), TriggerBase> ? 16u : 0u) |
           (std::is_same_v<decltype(&T::OnTriggerExit), TriggerBase> ? 32u : 0u) |
           (std::is_same_v<decltype(&T::OnCollisionEnter), CollisionBase> ? 64u : 0u);
}

template <class T>
std::unique_ptr<Component> Create() {
    return std::make_unique<T>();
}

// Collects the Action entries of a field list; ignores the fields.
struct ActionCollector {
    std::vector<ComponentAction>* out;
    template <class F>
    void Field(std::string_view, F&) {}
    template <class T>
    void Action(std::string_view actionName, void (T::*method)()) {
        out->push_back({std::string(actionName), static_cast<void (Component::*)()>(method)});
    }
};
}  // namespace detail

template <class T>
const ComponentType& ComponentTypeOf() {
    static ComponentType* type = [] {
        ComponentType& t = ComponentRegistry::Entry(typeid(T), typeid(T).name());
        t.unusedCallbacks = detail::UnusedCallbacksOf<T>();
        if constexpr (std::is_default_constructible_v<T>) {
            if (!t.create) t.create = &detail::Create<T>;
        }
        return &t;
    }();
    return *type;
}

}  // namespace platform
