#pragma once

#include <atomic>
#include <charconv>
#include <concepts>
#include <iterator>
#include <string>

#include "common/global.h"

// Process-wide settings. Any thread may read or write them; nothing is ordered by them, so relaxed
// access is enough.

/// The voices that a new engine preallocates.
extern std::atomic<int> GLOBAL_MAX_VOICES;
/// The disk streams that a new engine preallocates.
extern std::atomic<int> GLOBAL_MAX_STREAMS;
/// The master volume. A voice reads it once, when it starts.
extern std::atomic<double> GLOBAL_VOLUME;

// Numbers as text. These ignore the locale: the host may have set any, and the protocol is fixed.

/// Decimal. A byte counts as a number, not as a character.
template <std::integral T>
std::string ToString(T value) {
    return std::to_string(+value);
}

/// At most six significant digits and no trailing zeros, as a default stream writes it.
template <std::floating_point T>
std::string ToString(T value) {
    constexpr int kSignificantDigits = 6;
    char text[32];
    const auto written =
        std::to_chars(text, std::end(text), value, std::chars_format::general, kSignificantDigits);
    return {text, written.ptr};
}

/// The integer at the start of `text`, after any white space; what follows it is ignored.
/// Throws `Exception` when there is none.
int ToInt(const std::string& text);

/// The value of a hex digit; 0 for any other character.
int hexToNumber(char digit);

/// The byte written by two hex digits. Mind the order: the low digit comes first.
int hexsToNumber(char low, char high);
