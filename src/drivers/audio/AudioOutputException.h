#pragma once

#include "common/Exception.h"

namespace Varnox {

/// A failure of an audio output device or of one of its channels.
class AudioOutputException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace Varnox
