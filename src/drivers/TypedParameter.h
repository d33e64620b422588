#pragma once

#include <concepts>
#include <utility>
#include <vector>

#include "common/Exception.h"
#include "drivers/ParameterText.h"

namespace Varnox {

/// The value of a runtime or creation parameter (`Interface`), and the one way it changes: refuse
/// if read-only, parse, check, apply, store.
template <class Interface, class T>
class TypedParameter : public Interface {
    static constexpr bool kIsString = std::same_as<T, String>;
    static constexpr bool kIsList = std::same_as<T, std::vector<String>>;

public:
    String Type() const final { return ParameterType<T>::kName; }
    bool Multiplicity() const final { return kIsList; }
    String Value() const final { return RenderValue(CurrentValue()); }

    // clang-format off
    T ValueAsBool() const requires std::same_as<T, bool> { return CurrentValue(); }
    T ValueAsInt() const requires std::same_as<T, int> { return CurrentValue(); }
    T ValueAsFloat() const requires std::same_as<T, float> { return CurrentValue(); }
    T ValueAsString() const requires kIsString { return CurrentValue(); }
    T ValueAsStrings() const requires kIsList { return CurrentValue(); }

    /// Unlike the text form, this checks neither the range nor the possibilities.
    void SetValue(T newValue) requires(!kIsString) {
        RequireWritable();
        Apply(std::move(newValue));
    }
    // clang-format on

    void SetValue(const String& text) final {
        RequireWritable();
        T newValue = ParameterType<T>::Parse(text);
        CheckLimits(newValue);
        Apply(std::move(newValue));
    }

    /// Without this a string literal would convert to bool.
    void SetValue(const char* text) { SetValue(String(text)); }

protected:
    explicit TypedParameter(T initialValue) : value(std::move(initialValue)) {}

    /// The reaction to an accepted value. It runs while the old one is still stored, and may refuse
    /// the new one by throwing Exception.
    virtual void OnSetValue(T) {}

    /// For a parameter whose device knows better than the stored value.
    virtual T CurrentValue() const { return value; }

    /// Throws Exception to refuse a value that came as text.
    virtual void CheckLimits(const T&) const {}

    void RequireWritable() const {
        if (this->Fix()) throw Exception("Device parameter is read only");
    }

    void Apply(T newValue) {
        if constexpr (kIsString) RequireNoQuotes(newValue);
        OnSetValue(newValue);
        value = std::move(newValue);
    }

    T value;

private:
    /// The text form has no escapes, so a quote could not be read back.
    static void RequireNoQuotes(const String& text) {
        for (const char quote : {'\'', '"'}) {
            if (text.find(quote) == String::npos) continue;
            throw Exception(String("Character -> ") + quote + " <- not allowed");
        }
    }
};

}  // namespace Varnox
