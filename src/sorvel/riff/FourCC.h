#pragma once

#include <bit>
#include <cstdint>

#include "common/global.h"

namespace RIFF {

static_assert(std::endian::native == std::endian::little,
              "Words of RIFF files are taken as they lie on disk");

/// A chunk id or list type: its four characters, in file order, held in one word.
constexpr uint32_t FourCC(const char (&name)[5]) {
    uint32_t id = 0;
    for (int i = 3; i >= 0; --i) id = id << 8 | static_cast<uint8_t>(name[i]);
    return id;
}

inline Varnox::String convertToString(uint32_t id) {
    return {reinterpret_cast<const char*>(&id), sizeof id};
}

inline constexpr uint32_t kIdRiff = FourCC("RIFF");
inline constexpr uint32_t kIdRifx = FourCC("RIFX");
inline constexpr uint32_t kIdList = FourCC("LIST");

}  // namespace RIFF
