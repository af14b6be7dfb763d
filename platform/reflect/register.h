// Registering component types: what makes a type nameable in scene files and clonable field by field.
//
// Contract:
// - Register<T>(name) fills T's one ComponentType entry: its file name, a factory, read/write/copy
//   functions driven by T's `template <class V> void Fields(V& v)` list, and the Actions that list names.
//   A type without a field list gets a factory only: files may name it but give it no fields, and a clone
//   of it starts from its defaults.
// - A type may also declare `bool Validate(std::string& error) const`; the scene builder calls it once
//   the file's references are resolved and turns a false into a load error at that component. An error
//   that starts with '/' begins with a JSON pointer inside the component ("/onClick/0/method: ..."), which
//   the message then points at.
// - A type may declare `void Warnings(std::vector<std::string>& out) const` too: after Validate the
//   builder logs each message as a warning at that component (same pointer rule), and the load goes on.
// - Registration runs once, on the main thread, at start-up, before any scene is read; it makes one
//   temporary T to learn the field list. Scene files may then be checked on a loading thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/reflect/field_io.h"
#include "platform/scene/component_type.h"
#include "platform/scene/game_object.h"

namespace platform {

namespace detail {
template <class T>
concept HasValidate = requires(const T& t, std::string& e) {
    { t.Validate(e) } -> std::convertible_to<bool>;
};
template <class T>
concept HasWarnings = requires(const T& t, std::vector<std::string>& out) {
    t.Warnings(out);
};
}  // namespace detail

template <class T>
ComponentType& ComponentRegistry::Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    static_assert(!std::is_same_v<T, Transform>, "Transform is part of every object; files set it directly");
    ComponentType& type = Entry(typeid(T), name);
    Rename(type, name);  // also what makes the name findable
    type.unusedCallbacks = detail::UnusedCallbacksOf<T>();
    if constexpr (std::is_default_constructible_v<T>) type.create = &detail::Create<T>;

    type.actions.clear();
    type.fields.clear();
    type.hasFieldList = detail::HasFields<T>;
    if constexpr (detail::HasFields<T>) {
        type.read = [](Component& c, FieldReader& r) { r.ReadFields(static_cast<T&>(c)); };
        type.write = [](const Component& c, FieldWriter& w) { w.WriteFields(static_cast<const T&>(c)); };
        type.copy = [](const Component& from, Component& to, FieldCopier& c) {
            c.CopyFields(static_cast<const T&>(from), static_cast<T&>(to));
        };
        if constexpr (std::is_default_constructible_v<T>) {
            auto probe = std::make_unique<T>();
            detail::ActionCollector actions{&type.actions};
            probe->Fields(actions);
            detail::SchemaCollector schema{&type.fields};
            probe->Fields(schema);
        }
    } else {
        type.read = nullptr;
        type.write = nullptr;
        type.copy = nullptr;
    }
    type.validate = nullptr;
    if constexpr (detail::HasValidate<T>) {
        type.validate = [](const Component& c, std::string& error) {
            return static_cast<bool>(static_cast<const T&>(c).Validate(error));
        };
    }
    type.warnings = nullptr;
    if constexpr (detail::HasWarnings<T>) {
        type.warnings = [](const Component& c, std::vector<std::string>& out) {
            static_cast<const T&>(c).Warnings(out);
        };
    }
    return type;
}

}  // namespace platform
