// Names for an enum's values: one table per enum, read by scene files (a field of that enum takes and
// writes the names) and by whatever shows the value (the trace, logs).
//
// Contract:
// - Specialise EnumNames<E> beside the enum, each value once:
//       template <> struct platform::EnumNames<game::GameState> {
//           static constexpr platform::EnumName<game::GameState> values[] = {
//               {game::GameState::Idle, "Idle"}, {game::GameState::Gameplay, "Gameplay"}};
//       };
//   Any array whose elements have two members (value, name) works. Names are matched exactly.
// - EnumNameOf(value, fallback) is the listed name, or `fallback` for a value the table lacks;
//   EnumValueOf(name) the value listed under that name, or nothing.
// - Light on purpose: no JSON, no allocation, constexpr, so a game header can carry its enum's table.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace platform {

template <class E>
struct EnumNames {};

template <class E>
struct EnumName {
    E value;
    const char* name;
};

template <class E>
concept HasEnumNames = std::is_enum_v<E> && requires {
    EnumNames<E>::values;
};

template <class E>
requires HasEnumNames<E>
constexpr const char* EnumNameOf(E value, const char* fallback = "?") {
    for (const auto& [v, n] : EnumNames<E>::values)
        if (v == value) return n;
    return fallback;
}

template <class E>
requires HasEnumNames<E>
constexpr std::optional<E> EnumValueOf(std::string_view name) {
    for (const auto& [v, n] : EnumNames<E>::values)
        if (name == n) return v;
    return std::nullopt;
}

}  // namespace platform
