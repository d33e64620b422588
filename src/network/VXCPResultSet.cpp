/*
 * Builds the text of one answer and tracks its shape, which decides what may still be added and
 * how Produce ends it. Values, fields, rows, errors and warnings all pass through AppendLine,
 * which escapes the line and sets the new shape.
 */
#include "network/VXCPResultSet.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "common/global_private.h"

namespace Varnox {

namespace {

constexpr char kIllegalResultSet[] = "Attempting to create illegal resultset";

template <class Predicate>
void AppendEscaped(String& out, std::string_view text, Predicate mustEscape) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    // Unsigned, since a negative char would index outside kHexDigits. Byte 233 gives 233 / 16 = 14
    // and 233 % 16 = 9, hence \xe9.
    for (const unsigned char byte : text) {
        if (mustEscape(byte)) {
            out += {'\\', 'x', kHexDigits[byte / 16], kHexDigits[byte % 16]};
        } else {
            out += static_cast<char>(byte);
        }
    }
}

}  // namespace

VXCPResultSet::VXCPResultSet(const String& value, int index) : index(index) {
    Add(value);
}

void VXCPResultSet::Add(const String& value) {
    if (shape != Shape::empty) throw Exception(kIllegalResultSet);
    AppendLine(value, Shape::value);
}

void VXCPResultSet::Add(int value) {
    Add(ToString(value));
}

void VXCPResultSet::Add(const String& key, const String& value) {
    if (shape == Shape::failure) throw Exception(kIllegalResultSet);
    AppendLine(key + ": " + value, Shape::set);
}

void VXCPResultSet::Add(const String& key, int value) {
    Add(key, ToString(value));
}

void VXCPResultSet::Add(const String& key, float value) {
    std::ostringstream stream;
    // Keeps the decimal point a point whatever the global locale is: 0.5 becomes "0.500".
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(3) << value;
    Add(key, stream.str());
}

void VXCPResultSet::Add(std::span<const String> columns) {
    String row;
    for (size_t i = 0; i < columns.size(); ++i) row += (i > 0 ? "|" : "") + columns[i];
    AppendLine(row, Shape::set);
}

void VXCPResultSet::Error(const String& message, int code) {
    // Lines added earlier must go, or the client would read them before the failure.
    text.clear();
    AppendLine("ERR:" + ToString(code) + ':' + message, Shape::failure);
}

void VXCPResultSet::Error(const Exception& error) {
    error.PrintMessage();
    Error(error.Message());
}

void VXCPResultSet::Warning(const String& message, int code) {
    text.clear();
    AppendLine("WRN" + IndexText() + ':' + ToString(code) + ':' + message, Shape::failure);
}

String VXCPResultSet::Produce() const {
    if (shape == Shape::empty) return "OK" + IndexText() + "\r\n";
    // A set can have many lines, so a lone "." marks its end. A value or a failure is a single
    // line and needs none.
    return shape == Shape::set ? text + ".\r\n" : text;
}

void VXCPResultSet::AppendLine(std::string_view line, Shape newShape) {
    // The line end is added after escaping, so it is the only real one. Text from
    // _escapeVxcpResponse passes unchanged, as it holds printable characters only.
    AppendEscaped(text, line, [](unsigned char c) { return c == 0 || c == '\n' || c == '\r'; });
    text += "\r\n";
    shape = newShape;
}

String VXCPResultSet::IndexText() const {
    // With index 2 an empty answer reads "OK[2]"; -1 stands for no index.
    return index == -1 ? "" : '[' + ToString(index) + ']';
}

String _escapeVxcpResponse(std::string_view text) {
    String escaped;
    AppendEscaped(escaped, text, [](unsigned char c) {
        return c < ' ' || c > '~' || c == '"' || c == '\'' || c == '\\';
    });
    return escaped;
}

}  // namespace Varnox
