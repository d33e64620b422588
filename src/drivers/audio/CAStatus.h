#pragma once

// The two ways in which the CoreAudio driver takes a platform call's failure. Either way the
// message is `text` and then the status.

#include <CoreAudio/CoreAudio.h>

#include "common/Console.h"
#include "common/Exception.h"
#include "common/global_private.h"

namespace Varnox {

/// Returns whether the call has failed. Allocates nothing.
inline bool PrintIfFailed(OSStatus status, const char* text) {
    if (status != noErr) PrintError("%s%d\n", text, static_cast<int>(status));
    return status != noErr;
}

inline void ThrowIfFailed(OSStatus status, const char* text) {
    if (status != noErr) throw Exception(text + ToString(status));
}

}  // namespace Varnox
