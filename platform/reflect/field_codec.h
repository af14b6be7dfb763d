// Field codecs: how one C++ type is read from a file, written back, and copied into a clone. The field
// visitors (field_io.h) hand every value to FieldCodec<its type>, so a type is supported everywhere a
// field list goes (components, nested records, lists, overrides, clones, saved files) once it has one.
//
// Adding a field type (a layer mask, an ease name, a mesh reference, an optional) is one specialisation,
// written beside the type:
//
//     template <>
//     struct platform::FieldCodec<LayerMask> {
//         // File -> value. On a bad value call ctx.Fail("what is wrong") and return; the file and JSON
//         // pointer are added for you. Parts go through their own codecs: FieldCodec<int>::Read(j, n, ctx),
//         // or ctx.ReadElement(j[i], i, part) for an array element (the pointer then names the element).
//         static void Read(const Json& j, LayerMask& value, ReadContext& ctx);
//         // Value -> file, in a shape Read takes back. w.Value(part) writes a part through its codec.
//         static Json Write(const LayerMask& value, const FieldWriter& w);
//         // Optional. Value -> the same field of a clone; without it the clone assigns (to = from).
//         // Needed only when the value holds references into the cloned subtree (use c.CopyValue(part)
//         // or c.Remap(ref) for those).
//         static void Copy(const LayerMask& from, LayerMask& to, FieldCopier& c);
//     };
//
// Read must work with ctx.refs and ctx.assets null and touch no Object then: scene files are checked on
// the loading thread by reading every value into a scratch default-constructed one. A type that is not
// default-constructible is read only at build time. A constrained partial specialisation
// (`template <class E> requires ... struct FieldCodec<E>`) covers a family of types.
//
// The built-in codecs, in file shapes: bool as true/false; integers as whole numbers in the type's range;
// floats as numbers; strings; enums as their number, or by name when EnumNames<E> lists them
// (core/enum_names.h); glm vectors as [x, y, ...]; glm::quat as euler degrees [x, y, z]; Color as
// [r, g, b, a], [r, g, b] or "#rrggbb[aa]"; Ref<T> as a path string, "#id", "./relative/path" or null;
// records with their own Fields as objects; std::vector as arrays. Asset<T> is in asset.h.
#pragma once

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/color.h"
#include "platform/reflect/field_io.h"
#include "platform/scene/transform.h"

namespace platform {

namespace detail {

// A float as the shortest text that reads back as the same value; null when not finite.
Json FloatJson(double value, bool single);
bool ReadColor(const Json& j, Color& value, ReadContext& ctx);
bool ReadEuler(const Json& j, glm::quat& value, ReadContext& ctx);
// The text of a reference, its shape checked; isSet is false for null and "".
void ReadRefText(const Json& j, std::string& text, bool& isSet, ReadContext& ctx);

// Reads [a, b, ...] of between minCount and count numbers into out.
template <class N>
bool ReadNumberArray(const Json& j, N* out, int minCount, int count, ReadContext& ctx) {
    if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > count) {
        std::string shape = minCount == count ? fmt::format("an array of {} numbers", count)
                                              : fmt::format("an array of {} to {} numbers", minCount, count);
        ctx.Fail(fmt::format("expected {}, got {}", shape, Describe(j)));
        return false;
    }
    for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) ctx.ReadElement(j[i], i, out[i]);
    return !ctx.failed();
}

template <class T>
bool BindRef(void* slot, GameObject& target) {
    auto& ref = *static_cast<Ref<T>*>(slot);
    if constexpr (std::is_same_v<T, GameObject>) {
        ref = &target;
    } else if constexpr (std::is_same_v<T, Transform>) {
        ref = target.transform();
    } else {
        T* component = target.GetComponent<T>();
        if (!component) return false;
        ref = component;
    }
    return true;
}

// A reference to an interface names the component that implements it, when the interface says which
// (`static constexpr const char* kImplementedBy`).
template <class T>
std::string RefNeeds() {
    if constexpr (std::is_same_v<T, GameObject>)
        return "GameObject";
    else if constexpr (requires { T::kImplementedBy; })
        return T::kImplementedBy;
    else
        return TypeNameOf(typeid(T));
}

}  // namespace detail

template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& value, ReadContext& ctx) {
        if (!j.is_boolean()) return ctx.Fail(fmt::format("expected true or false, got {}", detail::Describe(j)));
        value = j.get<bool>();
    }
    static Json Write(bool value, const FieldWriter&) { return Json(value); }
};

// Whole numbers into any integer type, rejecting fractions and values the type cannot hold.
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct FieldCodec<I> {
    static void Read(const Json& j, I& value, ReadContext& ctx) {
        using Limits = std::numeric_limits<I>;
        auto outOfRange = [&] {
            ctx.Fail(fmt::format("{} is out of range ({}..{})", detail::Describe(j),
                                 static_cast<long long>(Limits::min()),
                                 static_cast<unsigned long long>(Limits::max())));
        };
        if (j.is_number_unsigned()) {
            uint64_t u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(Limits::max())) return outOfRange();
            value = static_cast<I>(u);
        } else if (j.is_number_integer()) {
            int64_t s = j.get<int64_t>();
            if constexpr (std::is_signed_v<I>) {
                if (s < static_cast<int64_t>(Limits::min()) || s > static_cast<int64_t>(Limits::max()))
                    return outOfRange();
            } else {
                if (s < 0 || static_cast<uint64_t>(s) > static_cast<uint64_t>(Limits::max())) return outOfRange();
            }
            value = static_cast<I>(s);
        } else if (j.is_number_float()) {
            double d = j.get<double>();
            if (d != std::floor(d))
                return ctx.Fail(fmt::format("expected a whole number, got {}", detail::Describe(j)));
            if (d < static_cast<double>(Limits::min()) || d > static_cast<double>(Limits::max())) return outOfRange();
            value = static_cast<I>(d);
        } else {
            ctx.Fail(fmt::format("expected a whole number, got {}", detail::Describe(j)));
        }
    }
    static Json Write(I value, const FieldWriter&) { return Json(value); }
};

template <class N>
requires std::is_floating_point_v<N>
struct FieldCodec<N> {
    static void Read(const Json& j, N& value, ReadContext& ctx) {
        if (!j.is_number()) return ctx.Fail(fmt::format("expected a number, got {}", detail::Describe(j)));
        double d = j.get<double>();
        if (std::abs(d) > static_cast<double>(std::numeric_limits<N>::max()))
            return ctx.Fail(fmt::format("{} is out of range for a {}-bit float", detail::Describe(j), sizeof(N) * 8));
        value = static_cast<N>(d);
    }
    static Json Write(N value, const FieldWriter&) {
        return detail::FloatJson(static_cast<double>(value), std::is_same_v<N, float>);
    }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& value, ReadContext& ctx) {
        if (!j.is_string()) return ctx.Fail(fmt::format("expected a string, got {}", detail::Describe(j)));
        value = j.get_ref<const std::string&>();
    }
    static Json Write(const std::string& value, const FieldWriter&) { return Json(value); }
};

// An enum by name when it lists names, else by number. A number is another way to write a listed value,
// not a way past the list.
template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
    using U = std::underlying_type_t<E>;
    static void Read(const Json& j, E& value, ReadContext& ctx) {
        if constexpr (HasEnumNames<E>) {
            if (j.is_string()) {
                const auto& name = j.get_ref<const std::string&>();
                for (const auto& [v, n] : EnumNames<E>::values) {
                    if (name == std::string_view(n)) {
                        value = v;
                        return;
                    }
                }
                std::string known;
                for (const auto& [v, n] : EnumNames<E>::values) {
                    if (!known.empty()) known += ", ";
                    known += fmt::format("\"{}\"", std::string_view(n));
                }
                return ctx.Fail(
                    fmt::format("unknown name {} (expected one of {}, or a number)", detail::Describe(j), known));
            }
            if (!j.is_number())
                return ctx.Fail(fmt::format("expected a name or a number, got {}", detail::Describe(j)));
        }
        U raw{};
        FieldCodec<U>::Read(j, raw, ctx);
        if (ctx.failed()) return;
        if constexpr (HasEnumNames<E>) {
            bool listed = false;
            for (const auto& [v, n] : EnumNames<E>::values) listed = listed || static_cast<U>(v) == raw;
            if (!listed) return ctx.Fail(fmt::format("{} is not one of the values of this field", detail::Describe(j)));
        }
        value = static_cast<E>(raw);
    }
    static Json Write(E value, const FieldWriter&) {
        if constexpr (HasEnumNames<E>) {
            for (const auto& [v, n] : EnumNames<E>::values)
                if (v == value) return Json(std::string(std::string_view(n)));
        }
        return Json(static_cast<U>(value));
    }
};

template <glm::length_t L, class T, glm::qualifier Q>
struct FieldCodec<glm::vec<L, T, Q>> {
    static void Read(const Json& j, glm::vec<L, T, Q>& value, ReadContext& ctx) {
        T parts[L]{};
        if (detail::ReadNumberArray(j, parts, L, L, ctx))
            for (glm::length_t i = 0; i < L; ++i) value[i] = parts[i];
    }
    static Json Write(const glm::vec<L, T, Q>& value, const FieldWriter& w) {
        Json a = Json::array();
        for (glm::length_t i = 0; i < L; ++i) a.push_back(w.Value(value[i]));
        return a;
    }
};

template <class T, glm::qualifier Q>
struct FieldCodec<glm::qua<T, Q>> {
    static void Read(const Json& j, glm::qua<T, Q>& value, ReadContext& ctx) {
        glm::quat q;
        if (detail::ReadEuler(j, q, ctx)) value = glm::qua<T, Q>(q);
    }
    static Json Write(const glm::qua<T, Q>& value, const FieldWriter& w) {
        return w.Value(QuatToEuler(glm::quat(value)));
    }
};

template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& value, ReadContext& ctx) { detail::ReadColor(j, value, ctx); }
    static Json Write(const Color& value, const FieldWriter& w) {
        return Json::array({w.Value(value.r), w.Value(value.g), w.Value(value.b), w.Value(value.a)});
    }
};

// A reference is only noted while reading (a PendingRef); the builder binds it once every object of the
// file exists. Written as the target's name (a path), copied remapped into the cloned subtree.
template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& value, ReadContext& ctx) {
        std::string text;
        bool isSet = false;
        detail::ReadRefText(j, text, isSet, ctx);
        if (ctx.failed()) return;
        value.Reset();
        if (!isSet || !ctx.refs) return;
        ctx.refs->push_back(PendingRef{std::move(text), &value, &detail::BindRef<T>, &detail::RefNeeds<T>, ctx.file,
                                       ctx.pointer, ctx.context});
    }
    static Json Write(const Ref<T>& value, const FieldWriter& w) {
        T* target = value.Get();
        if (!target) return Json(nullptr);
        const GameObject* object = nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            object = target;
        else
            object = target->gameObject();
        if (!object) return Json(nullptr);
        std::string name = w.NameOf(*object);
        return name.empty() ? Json(nullptr) : Json(std::move(name));
    }
    static void Copy(const Ref<T>& from, Ref<T>& to, FieldCopier& c) { to = c.Remap(from); }
};

// Every element starts from its type's default, not from whatever the list held before.
template <class T, class A>
struct FieldCodec<std::vector<T, A>> {
    static void Read(const Json& j, std::vector<T, A>& value, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail(fmt::format("expected an array, got {}", detail::Describe(j)));
        value.clear();
        value.resize(j.size());
        for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) ctx.ReadElement(j[i], i, value[i]);
    }
    static Json Write(const std::vector<T, A>& value, const FieldWriter& w) {
        Json a = Json::array();
        for (const auto& element : value) a.push_back(w.Value(element));
        return a;
    }
    // Element by element only when the elements need it; a list of plain values is assigned whole.
    static void Copy(const std::vector<T, A>& from, std::vector<T, A>& to,
                     FieldCopier& c) requires detail::HasCodecCopy<T> {
        to.clear();
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) c.CopyValue(from[i], to[i]);
    }
};

template <class A>
struct FieldCodec<std::vector<bool, A>> {
    static void Read(const Json& j, std::vector<bool, A>& value, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail(fmt::format("expected an array, got {}", detail::Describe(j)));
        value.assign(j.size(), false);
        for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) {
            bool b = false;
            ctx.ReadElement(j[i], i, b);
            value[i] = b;
        }
    }
    static Json Write(const std::vector<bool, A>& value, const FieldWriter&) {
        Json a = Json::array();
        for (bool element : value) a.push_back(element);
        return a;
    }
};

// A record with its own field list, as an object of its fields (the same rules as a component's).
template <class R>
requires detail::HasFields<R>
struct FieldCodec<R> {
    static void Read(const Json& j, R& value, ReadContext& ctx) { FieldReader::ReadRecord(j, value, ctx); }
    static Json Write(const R& value, const FieldWriter& w) { return w.Record(value); }
    static void Copy(const R& from, R& to, FieldCopier& c) { c.CopyFields(from, to); }
};

}  // namespace platform
