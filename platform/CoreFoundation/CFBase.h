#pragma once

/// Any object of the framework. Whoever gets one from a ...Create call must release it.
using CFTypeRef = const void*;

/// There is only the default allocator.
using CFAllocatorRef = const struct CFAllocator*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

using CFIndex = long;

/// Neither takes null.
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
