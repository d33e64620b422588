#pragma once

#include <utility>

#include "common/global.h"

namespace RIFF {

using Varnox::String;

/// The root of every error of the file library. It is not a std::exception.
class Exception {
public:
    explicit Exception(String message) : Message(std::move(message)) {}
    virtual ~Exception() = default;

    void PrintMessage() const;

    String Message;
};

}  // namespace RIFF
