#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstdint>

using CFUUIDRef = const struct CFUUID*;

struct CFUUIDBytes {
    uint8_t bytes[16];
};

/// A random identifier: version 4 of RFC 4122.
CFUUIDRef CFUUIDCreate(CFAllocatorRef allocator);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
