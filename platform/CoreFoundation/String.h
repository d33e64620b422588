#pragma once

#include <CoreFoundation/CFObject.h>
#include <Simulator/Internals.h>

#include <string>

/// Private to the stand-ins: what a CFStringRef points to.
struct CFString : CFObject, simulator::Counted {
    explicit CFString(const char* text) : utf8(text) {}

    const std::string utf8;
};
