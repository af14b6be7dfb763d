// Component types and their field lists.
//
// Every component type that scene files may name is registered once at start-up (see
// game/register_components.cpp and RegisterEngineComponents()) with:
//     ComponentRegistry::Register<GameController>("GameController");
// A registered type describes its fields ONCE, in declaration order, with one member template:
//     template <class V> void Fields(V& v) {
//         v.Field("_ActivateDist", activateDist);
//         v.Field("_UIManager", uiManager);        // Ref<UIManager>: a path or #id in files
//         v.Action("StartGame", &GameController::StartGame);   // a button may call it by name
//     }
// That one list drives loading and saving scene files (FieldReader/FieldWriter), cloning (FieldCopier,
// which remaps references into the cloned subtree) and debug dumps. Fields not listed are run-time state:
// a clone starts them from their defaults.
//
// A field may be of any type with a FieldCodec (platform/reflect/field_codec.h lists the built-in ones and
// says how to add one): numbers, strings, enums, glm vectors and quat, Color, Ref<...>, Asset<...>, nested
// records with their own Fields(V&), and std::vector of any of these.
//
// The record is written once, at start-up registration, and only read afterwards, so a loading thread
// may read it (names, fields, checks) while the main thread runs.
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
struct ReadContext;  // platform/reflect/field_io.h
// A value in a scene file (a platform::Json), named opaquely so that this header needs no JSON library.
struct FileValue;

struct ComponentAction {
    std::string name;
    void (Component::*method)() = nullptr;
};

// One entry of a type's field list, as scene files see it.
struct ComponentField {
    std::string name;
    // Checks a file's value against the field's type without making an object (the loading thread does
    // this for every value of a file); null: not checkable ahead, read at build time only.
    void (*check)(const FileValue& value, ReadContext& ctx) = nullptr;
};

struct ComponentType {
    std::string name;
    std::type_index cppType = typeid(void);
    std::unique_ptr<Component> (*create)() = nullptr;
    void (*read)(Component&, FieldReader&) = nullptr;
    void (*write)(const Component&, FieldWriter&) = nullptr;
    void (*copy)(const Component& from, Component& to, FieldCopier&) = nullptr;
    std::vector<ComponentAction> actions;
    // The field list, in its order (empty without one): what a file may set and how each value is checked.
    std::vector<ComponentField> fields;
    bool hasFieldList = false;
    // The type's `bool Validate(std::string& error) const`, run after a file's references are resolved.
    bool (*validate)(const Component&, std::string& error) = nullptr;
    // The type's `void Warnings(std::vector<std::string>& out) const`: content that loads but is likely
    // wrong, logged as warnings at the component after Validate.
    void (*warnings)(const Component&, std::vector<std::string>& out) = nullptr;

    // The callbacks whose cost is paid per component (a list to walk, contacts to deliver). The first
    // three bits double as the engine's callback-list index (1 << list).
    enum class Callback : unsigned {
        FixedUpdate = 1u << 0,
        Update = 1u << 1,
        LateUpdate = 1u << 2,
        TriggerEnter = 1u << 3,
        TriggerStay = 1u << 4,
        TriggerExit = 1u << 5,
        CollisionEnter = 1u << 6,
    };
    // Callbacks the type does not override, known when the type is compiled (bits of Callback), so the
    // engine never lists them and physics never tells them.
    unsigned unusedCallbacks = 0;

    // Whether the type defines its own `callback`. A base version called from an override still counts as
    // defined. A type record made without the type (none today) claims every callback, so nothing is lost.
    bool Overrides(Callback callback) const { return (unusedCallbacks & static_cast<unsigned>(callback)) == 0; }

    const ComponentAction* FindAction(std::string_view actionName) const;
};

class ComponentRegistry {
public:
    // Registers T under `name` with its field list (defined in platform/reflect/register.h).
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
    using C = ComponentType::Callback;
    using Base = void (Component::*)();
    using BaseTrigger = void (Component::*)(Collider&);
    using BaseCollision = void (Component::*)(const Collision&);
    auto bit = [](bool unused, C c) { return unused ? static_cast<unsigned>(c) : 0u; };
    return bit(std::is_same_v<decltype(&T::FixedUpdate), Base>, C::FixedUpdate) |
           bit(std::is_same_v<decltype(&T::Update), Base>, C::Update) |
           bit(std::is_same_v<decltype(&T::LateUpdate), Base>, C::LateUpdate) |
           bit(std::is_same_v<decltype(&T::OnTriggerEnter), BaseTrigger>, C::TriggerEnter) |
           bit(std::is_same_v<decltype(&T::OnTriggerStay), BaseTrigger>, C::TriggerStay) |
           bit(std::is_same_v<decltype(&T::OnTriggerExit), BaseTrigger>, C::TriggerExit) |
           bit(std::is_same_v<decltype(&T::OnCollisionEnter), BaseCollision>, C::CollisionEnter);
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
