/*
 * Gives runtime parameters their limits, both as text and as a check on values that arrive as
 * text. A concrete parameter overrides the typed hooks, such as a minimum or a list of
 * possibilities; Limits() gathers these anew at each call, and the shared base template renders or
 * tests the result. SetValue() with text parses, then calls CheckLimits(), then applies, while the
 * typed setters go straight to applying.
 */
#pragma once

// The bases of concrete runtime parameters. A parameter overrides Description() and whatever else
// sets it apart: unless it says otherwise it is writable, unlimited and only stores its value.

#include "drivers/DeviceParameter.h"
#include "drivers/ParameterLimits.h"
#include "drivers/TypedParameter.h"

namespace Varnox {

template <class T>
class TypedRuntimeParameter : public TypedParameter<DeviceRuntimeParameter, T> {
public:
    /// Takes the value unchecked.
    explicit TypedRuntimeParameter(T initialValue)
        : TypedParameter<DeviceRuntimeParameter, T>(std::move(initialValue)) {}

    optional<String> RangeMin() const final { return RenderIfAny(Limits().min); }
    optional<String> RangeMax() const final { return RenderIfAny(Limits().max); }
    optional<String> Possibilities() const final { return RenderIfAny(Limits().possibilities); }

private:
    // A list of strings is limited by what one string may be, so for it LimitsOf<T> is
    // ParameterLimits<String>.
    virtual LimitsOf<T> Limits() const { return {}; }

    void CheckLimits(const T& newValue) const final {
        // The possibilities of a string are only suggestions.
        if constexpr (std::is_arithmetic_v<T>) {
            // Fetched once, so that range and possibilities come from the same set of answers even
            // if an override computes them afresh.
            const auto limits = Limits();
            limits.CheckRange(newValue);
            if (limits.IsPossible(newValue)) return;
            throw Exception("Invalid device parameter value: not in set of possible values");
        }
    }
};

class DeviceRuntimeParameterBool : public TypedRuntimeParameter<bool> {
public:
    using TypedRuntimeParameter::TypedRuntimeParameter;
};

class DeviceRuntimeParameterInt : public TypedRuntimeParameter<int> {
public:
    using TypedRuntimeParameter::TypedRuntimeParameter;

    virtual optional<int> RangeMinAsInt() const { return {}; }
    virtual optional<int> RangeMaxAsInt() const { return {}; }
    virtual std::vector<int> PossibilitiesAsInt() const { return {}; }

private:
    // With a RangeMinAsInt() of 1 and nothing else overridden, the text "0" is refused by
    // CheckRange(), but SetValue(0) reaches OnSetValue() and is stored unless that throws.
    ParameterLimits<int> Limits() const final {
        return {RangeMinAsInt(), RangeMaxAsInt(), PossibilitiesAsInt()};
    }
};

class DeviceRuntimeParameterFloat : public TypedRuntimeParameter<float> {
public:
    using TypedRuntimeParameter::TypedRuntimeParameter;

    virtual optional<float> RangeMinAsFloat() const { return {}; }
    virtual optional<float> RangeMaxAsFloat() const { return {}; }
    virtual std::vector<float> PossibilitiesAsFloat() const { return {}; }

private:
    ParameterLimits<float> Limits() const final {
        return {RangeMinAsFloat(), RangeMaxAsFloat(), PossibilitiesAsFloat()};
    }
};

class DeviceRuntimeParameterString : public TypedRuntimeParameter<String> {
public:
    using TypedRuntimeParameter::TypedRuntimeParameter;

    virtual std::vector<String> PossibilitiesAsString() const { return {}; }

    // Takes the place of the typed SetValue(), which does not exist for strings because it would
    // be ambiguous with the text overload. Apply() still refuses a value with a single or double
    // quote, before OnSetValue() sees it.
    void SetValueAsString(String newValue) {
        RequireWritable();
        Apply(std::move(newValue));
    }

private:
    ParameterLimits<String> Limits() const final {
        return {.possibilities = PossibilitiesAsString()};
    }
};

class DeviceRuntimeParameterStrings : public TypedRuntimeParameter<std::vector<String>> {
public:
    using TypedRuntimeParameter::TypedRuntimeParameter;

    virtual std::vector<String> PossibilitiesAsString() const { return {}; }

private:
    ParameterLimits<String> Limits() const final {
        return {.possibilities = PossibilitiesAsString()};
    }
};

}  // namespace Varnox
