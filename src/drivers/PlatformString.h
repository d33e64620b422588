#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "common/global.h"

namespace Varnox {

/// Holds one reference to a CoreFoundation string, or null, for a scope.
class PlatformString {
public:
    PlatformString() = default;
    PlatformString(const String& text, CFStringEncoding encoding)
        : string(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), encoding)) {}
    ~PlatformString() {
        if (string) CFRelease(string);
    }
    PlatformString(const PlatformString&) = delete;
    PlatformString& operator=(const PlatformString&) = delete;

    CFStringRef Get() const { return string; }

    /// Where a platform call is to put a string that it hands over. This one must still be null.
    CFStringRef& Slot() { return string; }

private:
    CFStringRef string = nullptr;
};

}  // namespace Varnox
