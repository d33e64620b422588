#pragma once

#include <concepts>
#include <optional>
#include <utility>

#include "common/Exception.h"

namespace Varnox {

class optional_base {
public:
    struct nothing_t {};
    static constexpr nothing_t nothing{};
};

/// A value that may be absent. Unlike with `std::optional`, every way of reading an absent value
/// throws `Exception`, which the control server turns into an error answer.
template <class T>
class optional : public optional_base {
public:
    optional() = default;
    optional(nothing_t) {}
    optional(T held) : value(std::move(held)) {}
    optional(const char* text) requires std::same_as<T, String> : value(text) {}

    explicit operator bool() const { return value.has_value(); }

    const T& get() const { return Checked(value); }
    T& get() { return Checked(value); }
    const T& operator*() const { return get(); }
    T& operator*() { return get(); }
    const T* operator->() const { return &get(); }
    T* operator->() { return &get(); }

private:
    static auto& Checked(auto& maybe) {
        if (!maybe) throw Exception("optional variable not initialized");
        return *maybe;
    }

    std::optional<T> value;
};

}  // namespace Varnox
