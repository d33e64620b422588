#pragma once

#include "common/Exception.h"

namespace Varnox {

/// A failure of a MIDI input device or of one of its ports.
class MidiInputException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace Varnox
