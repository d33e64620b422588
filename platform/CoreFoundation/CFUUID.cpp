/*
 * Fills sixteen bytes from the random device, then overwrites the bits that mark version and
 * variant.
 */
#include <CoreFoundation/CFObject.h>
#include <CoreFoundation/CFUUID.h>

#include <random>

namespace {

constexpr int kVersionByte = 6;
constexpr int kVariantByte = 8;

}  // namespace

struct CFUUID : CFObject {
    CFUUID() {
        std::random_device random;
        for (uint8_t& byte : value.bytes) byte = static_cast<uint8_t>(random());
        // Keeps the low four random bits: 0xAB becomes 0x4B.
        value.bytes[kVersionByte] = (value.bytes[kVersionByte] & 0x0F) | 0x40;
        // Keeps six random bits below the top bits 10: 0xFF becomes 0xBF.
        value.bytes[kVariantByte] = (value.bytes[kVariantByte] & 0x3F) | 0x80;
    }

    CFUUIDBytes value;
};

CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
    return new CFUUID;
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
    return uuid->value;
}
