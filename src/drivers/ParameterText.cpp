/*
 * Converts parameter values from text and back. The parsers take their text by value because
 * several strip quotes in place: booleans and numbers lose every quote, a string only one
 * enclosing pair.
 */
#include "drivers/ParameterText.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "common/Exception.h"
#include "common/global_private.h"

namespace Varnox {
namespace {

constexpr auto kQuotes = "'\"";

bool IsQuote(char c) {
    return c == '\'' || c == '"';
}

void __eliminate_all_quotations(String& text) {
    std::erase_if(text, IsQuote);
}

void __eliminate_quotation(String& text) {
    // Both ends must be the same quote character. A lone quote counts as both ends and leaves an
    // empty string, as erasing at position 0 of an empty text does nothing.
    if (text.empty() || !IsQuote(text.front()) || text.front() != text.back()) return;
    text.pop_back();
    text.erase(0, 1);
}

}  // namespace

bool __parse_bool(String text) {
    __eliminate_all_quotations(text);
    if (text == "1" || strcasecmp(text.c_str(), "true") == 0) return true;
    if (text == "0" || strcasecmp(text.c_str(), "false") == 0) return false;
    throw Exception("Invalid value for boolean Device parameter");
}

int __parse_int(String text) {
    __eliminate_all_quotations(text);
    // Clamped, so that a huge number fails a range check instead of wrapping into the range.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

float __parse_float(String text) {
    __eliminate_all_quotations(text);
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    float number = 0;
    stream >> number;
    return number;
}

String __parse_string(String text) {
    __eliminate_quotation(text);
    return text;
}

std::vector<String> __parse_strings(String text) {
    if (text.empty()) return {};
    // Without quotes a comma does not separate: a,b is one element.
    if (text.find_first_of(kQuotes) == String::npos) return {text};

    std::vector<String> elements;
    // For 'a','b' the first element closes at 2, the comma is at 3 and `open` moves to 4; the
    // second closes at 6, the last position, and the list is returned. After a trailing comma
    // `open` equals the size, so the loop ends and the text is refused.
    for (size_t open = 0; open < text.size() && IsQuote(text[open]);) {
        const size_t close = text.find_first_of(kQuotes, open + 1);
        if (close == String::npos) break;
        elements.push_back(text.substr(open + 1, close - open - 1));
        if (close + 1 == text.size()) return elements;
        if (text[close + 1] != ',') break;
        open = close + 2;
    }
    throw Exception(
        "Invalid form, all individual strings should be encapsulated into apostrophes, separated "
        "by commas");
}

String RenderValue(bool value) {
    return value ? "true" : "false";
}

String RenderValue(int value) {
    return ToString(value);
}

String RenderValue(float value) {
    return ToString(value);
}

// List rendering calls this for each element, so elements are quoted one by one.
String RenderValue(const String& value) {
    return Quoted(value);
}

}  // namespace Varnox
