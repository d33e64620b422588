/*
 * Gives the DLS exception, constructors included, a printer of its own.
 */
#pragma once

#include "sorvel/dls/Exception.h"

namespace gig {

using Varnox::String;

class Exception : public DLS::Exception {
public:
    using DLS::Exception::Exception;

    void PrintMessage() const;
};

}  // namespace gig
