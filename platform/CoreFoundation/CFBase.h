#pragma once

/// Any object of the framework. Whoever gets one from a ...Create call must release it.
using CFTypeRef = const void*;

/// There is only the default allocator.
using CFAllocatorRef = const struct CFAllocator*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

void CFRelease(CFTypeRef object);
