#pragma once
// Bit operations for the engine's flag sets. A scoped enum opts in by
// specialising EnableFlagOperators; its values then combine with | & ^ ~
// and test with any() without casts, while unrelated flag sets stay apart.

#include <type_traits>

namespace audio {

template <typename E>
struct EnableFlagOperators : std::false_type {};

template <typename E>
concept FlagSet = std::is_enum_v<E> && EnableFlagOperators<E>::value;

// The raw value of any scoped enum (a flag set, a state, an option).
template <typename E>
requires std::is_enum_v<E>
constexpr std::underlying_type_t<E> bits(E e) {
    return static_cast<std::underlying_type_t<E>>(e);
}

template <FlagSet E>
constexpr E operator|(E a, E b) {
    return E(bits(a) | bits(b));
}
template <FlagSet E>
constexpr E operator&(E a, E b) {
    return E(bits(a) & bits(b));
}
template <FlagSet E>
constexpr E operator^(E a, E b) {
    return E(bits(a) ^ bits(b));
}
template <FlagSet E>
constexpr E operator~(E a) {
    return E(~bits(a));
}
template <FlagSet E>
constexpr E& operator|=(E& a, E b) {
    return a = a | b;
}
template <FlagSet E>
constexpr E& operator&=(E& a, E b) {
    return a = a & b;
}
// True when any bit is set.
template <FlagSet E>
constexpr bool any(E a) {
    return bits(a) != 0;
}
} // namespace audio
