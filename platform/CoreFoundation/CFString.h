#pragma once

#include <CoreFoundation/CFBase.h>

using CFStringRef = const struct CFString*;

enum CFStringEncoding { kCFStringEncodingASCII, kCFStringEncodingUTF8 };

/// Null when `text` is not in that encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                      CFStringEncoding encoding);

/// In characters.
CFIndex CFStringGetLength(CFStringRef string);

/// False when the encoding cannot express the string, or `size` bytes cannot hold it and its null.
bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding encoding);
