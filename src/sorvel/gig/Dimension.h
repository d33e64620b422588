#pragma once

#include <cstdint>

namespace gig {

/// What selects among the zones of a dimension. The values are the file's codes.
enum dimension_t : uint32_t {
    dimension_none = 0x00,
    dimension_modwheel = 0x01,
    dimension_breath = 0x02,
    dimension_foot = 0x04,
    dimension_portamentotime = 0x05,
    dimension_effect1 = 0x0C,
    dimension_effect2 = 0x0D,
    dimension_generalpurpose1 = 0x10,
    dimension_generalpurpose2 = 0x11,
    dimension_generalpurpose3 = 0x12,
    dimension_generalpurpose4 = 0x13,
    dimension_generalpurpose5 = 0x30,  ///< Controller 80, not 48; likewise the next three.
    dimension_generalpurpose6 = 0x31,
    dimension_generalpurpose7 = 0x32,
    dimension_generalpurpose8 = 0x33,
    dimension_sustainpedal = 0x40,
    dimension_portamento = 0x41,
    dimension_sostenutopedal = 0x42,
    dimension_softpedal = 0x43,
    dimension_effect1depth = 0x5B,
    dimension_effect2depth = 0x5C,
    dimension_effect3depth = 0x5D,
    dimension_effect4depth = 0x5E,
    dimension_effect5depth = 0x5F,
    dimension_samplechannel = 0x80,
    dimension_layer = 0x81,
    dimension_velocity = 0x82,
    dimension_channelaftertouch = 0x83,
    dimension_releasetrigger = 0x84,
    dimension_keyboard = 0x85,
    dimension_roundrobin = 0x86,
    dimension_random = 0x87,
};

enum split_type_t : uint32_t {
    split_type_normal = 0,  ///< A value of 0..127 falls into a zone.
    split_type_bit = 1,     ///< The value is the zone.
};

struct dimension_def_t {
    dimension_t dimension = dimension_none;
    uint8_t bits = 0;   ///< This dimension's share of a dimension region's index.
    uint8_t zones = 0;  ///< At most 2^`bits`.
    split_type_t split_type = split_type_bit;  ///< Follows from `dimension`.
    float zone_size = 0.0f;                    ///< Values to a zone of a normal split.
};

/// The limits of a version 3 file, and so of every file.
inline constexpr uint32_t kMaxDimensions = 8;
inline constexpr uint32_t kMaxDimensionRegions = 1 << kMaxDimensions;

}  // namespace gig
