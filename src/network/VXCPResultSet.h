#pragma once

#include <span>
#include <string_view>

#include "common/Exception.h"
#include "common/global.h"

namespace Varnox {

/// The answer to one command: "OK", a single value, a set of fields, an error or a warning.
/// Line ends and zero bytes in what it is given are escaped, so that no value can pass for a
/// line of its own.
class VXCPResultSet {
public:
    /// Left empty it answers "OK", or "OK[index]".
    explicit VXCPResultSet(int index = -1) : index(index) {}
    explicit VXCPResultSet(const String& value, int index = -1);

    /// The single value. Throws if anything was added before.
    void Add(const String& value);
    void Add(int value);

    /// One field of a set. Throws after an error or a warning.
    void Add(const String& key, const String& value);
    void Add(const String& key, const char* value) { Add(key, String(value)); }
    void Add(const String& key, int value);
    void Add(const String& key, bool value) { Add(key, value ? "true" : "false"); }
    void Add(const String& key, float value);  ///< with three decimals

    /// One row of a set, its columns joined by "|".
    void Add(std::span<const String> columns);

    /// These replace whatever was added.
    void Error(const String& message, int code = 0);
    void Error(const Exception& error);  ///< and reports it on the console
    void Warning(const String& message, int code = 0);

    /// The answer as it is sent.
    String Produce() const;

private:
    enum class Shape { empty, value, set, failure };

    void AppendLine(std::string_view line, Shape newShape);
    String IndexText() const;

    String text;
    Shape shape = Shape::empty;
    int index;
};

/// Writes quotes, backslashes and all but printable ASCII as \xNN, the way commands accept them.
String _escapeVxcpResponse(std::string_view text);

}  // namespace Varnox
