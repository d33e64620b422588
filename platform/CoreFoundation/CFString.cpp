/*
 * Keeps each string as UTF-8 bytes and checks, on the way in and out, whether the requested
 * encoding can express them.
 */
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/String.h>

#include <algorithm>
#include <cstring>

namespace {

bool CanExpress(CFStringEncoding encoding, std::string_view utf8) {
    return encoding == kCFStringEncodingUTF8 ||
           std::ranges::all_of(utf8, [](unsigned char byte) { return byte < 0x80; });
}

bool StartsCharacter(unsigned char byte) {
    // Continuation bytes have the form 10xxxxxx, so é, stored as C3 A9, counts once.
    return (byte & 0xC0) != 0x80;
}

}  // namespace

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    return CanExpress(encoding, text) ? new CFString(text) : nullptr;
}

CFIndex CFStringGetLength(CFStringRef string) {
    return std::ranges::count_if(string->utf8, StartsCharacter);
}

bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding encoding) {
    const std::string& text = string->utf8;
    // The size must exceed the byte count: five bytes of text need a buffer of six.
    if (!CanExpress(encoding, text) || std::ssize(text) >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}
