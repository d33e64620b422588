#pragma once

// How parameter values are read from text and written as text.

#include <vector>

#include "common/CommaList.h"
#include "common/global.h"
#include "common/optional.h"

namespace Varnox {

/// Ignores quotes. Takes true and false in any letter case, 1 and 0; throws Exception otherwise.
bool __parse_bool(String text);
/// Ignores quotes and whatever follows the number. No number is 0; a huge one is clamped.
int __parse_int(String text);
/// Like __parse_int. The decimal separator is "." in every locale.
float __parse_float(String text);
/// Removes one pair of enclosing quotes.
String __parse_string(String text);
/// Takes quoted elements joined by commas, or one element without any quote; throws Exception
/// otherwise.
std::vector<String> __parse_strings(String text);

/// What differs between the five value types.
template <class T>
struct ParameterType;

template <>
struct ParameterType<bool> {
    static constexpr auto kName = "BOOL";
    static constexpr auto Parse = __parse_bool;
};

template <>
struct ParameterType<int> {
    static constexpr auto kName = "INT";
    static constexpr auto Parse = __parse_int;
};

template <>
struct ParameterType<float> {
    static constexpr auto kName = "FLOAT";
    static constexpr auto Parse = __parse_float;
};

template <>
struct ParameterType<String> {
    static constexpr auto kName = "STRING";
    static constexpr auto Parse = __parse_string;
};

template <>
struct ParameterType<std::vector<String>> {
    static constexpr auto kName = "STRING";
    static constexpr auto Parse = __parse_strings;
};

String RenderValue(bool value);
String RenderValue(int value);
String RenderValue(float value);
String RenderValue(const String& value);

template <class T>
String RenderValue(const std::vector<T>& values) {
    return CommaList(values, [](const T& value) { return RenderValue(value); });
}

template <class T>
optional<String> RenderIfAny(optional<T> value) {
    if (!value) return {};
    return RenderValue(*value);
}

template <class T>
optional<String> RenderIfAny(const std::vector<T>& values) {
    if (values.empty()) return {};
    return RenderValue(values);
}

}  // namespace Varnox
