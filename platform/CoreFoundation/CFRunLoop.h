#pragma once

#include <CoreFoundation/CFString.h>

using CFRunLoopRef = struct CFRunLoop*;

/// There is only one mode.
inline constexpr CFStringRef kCFRunLoopDefaultMode = nullptr;
inline constexpr CFStringRef kCFRunLoopCommonModes = nullptr;

/// The calling thread's. It is not the caller's to release.
CFRunLoopRef CFRunLoopGetCurrent();

/// Serves the sources of the calling thread's run loop for that long, or until it has none.
/// `returnAfterSourceHandled` must be false.
void CFRunLoopRunInMode(CFStringRef mode, double seconds, bool returnAfterSourceHandled);
