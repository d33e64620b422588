#pragma once

// The bases of concrete creation parameters. Unless a parameter says otherwise it is optional,
// writable, unlimited, has no default and only stores its value, so a whole one is as short as:
//
//     class ParameterRetries : public DeviceCreationParameterInt {
//     public:
//         using DeviceCreationParameterInt::DeviceCreationParameterInt;
//         ParameterRetries() { InitWithDefault(); }
//         static String Name() { return "RETRIES"; }
//         String Description() const override { return "Number of retries"; }
//         optional<int> DefaultAsInt(const ParameterTexts&) const override { return 3; }
//     };

#include "drivers/DeviceParameter.h"
#include "drivers/ParameterLimits.h"
#include "drivers/TypedParameter.h"

namespace Varnox {

template <class T>
class TypedCreationParameter : public TypedParameter<DeviceCreationParameter, T> {
    using Base = TypedParameter<DeviceCreationParameter, T>;

public:
    TypedCreationParameter() : Base(T{}) {}
    /// Throws Exception for a malformed text, but takes any value: see CheckValueInRange().
    explicit TypedCreationParameter(const String& text) : Base(ParameterType<T>::Parse(text)) {}
    /// Without this a string literal would convert to bool.
    explicit TypedCreationParameter(const char* text) : TypedCreationParameter(String(text)) {}
    // clang-format off
    explicit TypedCreationParameter(T initialValue) requires(!std::same_as<T, String>)
        : Base(std::move(initialValue)) {}
    // clang-format on

    using Base::Default;
    using Base::Possibilities;
    using Base::RangeMax;
    using Base::RangeMin;

    optional<String> Default(const ParameterTexts& given) const final {
        return RenderIfAny(TypedDefault(given));
    }
    optional<String> RangeMin(const ParameterTexts& given) const final {
        return RenderIfAny(Limits(given).min);
    }
    optional<String> RangeMax(const ParameterTexts& given) const final {
        return RenderIfAny(Limits(given).max);
    }
    optional<String> Possibilities(const ParameterTexts& given) const final {
        return RenderIfAny(Limits(given).possibilities);
    }

    void CheckValueInRange(const ParameterTexts& given) const final {
        if constexpr (std::is_arithmetic_v<T>) Limits(given).CheckRange(this->value);
    }

protected:
    /// For the default constructor of a concrete parameter: a base cannot yet ask for the default.
    void InitWithDefault() {
        const optional<T> initial = TypedDefault({});
        this->value = initial ? *initial : T{};
    }

private:
    virtual optional<T> TypedDefault(const ParameterTexts& given) const = 0;
    virtual LimitsOf<T> Limits(const ParameterTexts&) const { return {}; }
};

class DeviceCreationParameterBool : public TypedCreationParameter<bool> {
public:
    using TypedCreationParameter::TypedCreationParameter;

    virtual optional<bool> DefaultAsBool(const ParameterTexts&) const { return {}; }

private:
    optional<bool> TypedDefault(const ParameterTexts& given) const final {
        return DefaultAsBool(given);
    }
};

class DeviceCreationParameterInt : public TypedCreationParameter<int> {
public:
    using TypedCreationParameter::TypedCreationParameter;

    virtual optional<int> DefaultAsInt(const ParameterTexts&) const { return {}; }
    virtual optional<int> RangeMinAsInt(const ParameterTexts&) const { return {}; }
    virtual optional<int> RangeMaxAsInt(const ParameterTexts&) const { return {}; }
    virtual std::vector<int> PossibilitiesAsInt(const ParameterTexts&) const { return {}; }

private:
    optional<int> TypedDefault(const ParameterTexts& given) const final {
        return DefaultAsInt(given);
    }
    ParameterLimits<int> Limits(const ParameterTexts& given) const final {
        return {RangeMinAsInt(given), RangeMaxAsInt(given), PossibilitiesAsInt(given)};
    }
    void CheckLimits(const int& newValue) const final {
        const auto limits = Limits({});
        limits.CheckRange(newValue);
        if (limits.IsPossible(newValue)) return;
        // The capital D is part of the protocol.
        throw Exception("Invalid Device parameter value: not in set of possible values");
    }
};

/// Its range holds when the device is created; a value set later is not checked.
class DeviceCreationParameterFloat : public TypedCreationParameter<float> {
public:
    using TypedCreationParameter::TypedCreationParameter;

    virtual optional<float> DefaultAsFloat(const ParameterTexts&) const { return {}; }
    virtual optional<float> RangeMinAsFloat(const ParameterTexts&) const { return {}; }
    virtual optional<float> RangeMaxAsFloat(const ParameterTexts&) const { return {}; }
    virtual std::vector<float> PossibilitiesAsFloat(const ParameterTexts&) const { return {}; }

private:
    optional<float> TypedDefault(const ParameterTexts& given) const final {
        return DefaultAsFloat(given);
    }
    ParameterLimits<float> Limits(const ParameterTexts& given) const final {
        return {RangeMinAsFloat(given), RangeMaxAsFloat(given), PossibilitiesAsFloat(given)};
    }
};

class DeviceCreationParameterString : public TypedCreationParameter<String> {
public:
    using TypedCreationParameter::TypedCreationParameter;

    virtual optional<String> DefaultAsString(const ParameterTexts&) const { return {}; }
    virtual std::vector<String> PossibilitiesAsString(const ParameterTexts&) const { return {}; }

    /// For the driver, which may set even a read-only parameter.
    void SetValueAsString(String newValue) { Apply(std::move(newValue)); }

private:
    optional<String> TypedDefault(const ParameterTexts& given) const final {
        return DefaultAsString(given);
    }
    ParameterLimits<String> Limits(const ParameterTexts& given) const final {
        return {.possibilities = PossibilitiesAsString(given)};
    }
};

class DeviceCreationParameterStrings : public TypedCreationParameter<std::vector<String>> {
public:
    using TypedCreationParameter::TypedCreationParameter;

    /// An empty list means that there is no default.
    virtual std::vector<String> DefaultAsStrings(const ParameterTexts&) const { return {}; }
    virtual std::vector<String> PossibilitiesAsString(const ParameterTexts&) const { return {}; }

private:
    optional<std::vector<String>> TypedDefault(const ParameterTexts& given) const final {
        std::vector<String> defaults = DefaultAsStrings(given);
        if (defaults.empty()) return {};
        return defaults;
    }
    ParameterLimits<String> Limits(const ParameterTexts& given) const final {
        return {.possibilities = PossibilitiesAsString(given)};
    }
};

/// The parameter "ACTIVE", which audio and MIDI devices each act on in their own way.
class ParameterActiveBase : public DeviceCreationParameterBool {
public:
    using DeviceCreationParameterBool::DeviceCreationParameterBool;
    ParameterActiveBase() { InitWithDefault(); }
    static String Name() { return "ACTIVE"; }
    String Description() const override { return "Enable / disable device"; }
    optional<bool> DefaultAsBool(const ParameterTexts&) const override { return true; }
};

}  // namespace Varnox
