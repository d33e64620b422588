/*
 * Gives DLS errors their own type, which RIFF handlers also catch.
 */
#pragma once

#include "sorvel/riff/Exception.h"

namespace DLS {

using Varnox::String;

class Exception : public RIFF::Exception {
public:
    using RIFF::Exception::Exception;

    void PrintMessage() const;
};

}  // namespace DLS
