#pragma once

#include <stdexcept>

#include "common/global.h"

namespace Varnox {

/// A recoverable error. Its message is meant for the user: the control server sends it as it is.
class Exception : public std::runtime_error {
public:
    explicit Exception(const String& message) : std::runtime_error(message) {}

    String Message() const { return what(); }

    /// Writes the message as one line to the standard error stream.
    void PrintMessage() const;
};

}  // namespace Varnox
