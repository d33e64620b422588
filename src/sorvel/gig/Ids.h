#pragma once

#include "sorvel/riff/FourCC.h"

namespace gig {

inline constexpr uint32_t kList3gri = RIFF::FourCC("3gri");  ///< groups
inline constexpr uint32_t kList3gnl = RIFF::FourCC("3gnl");  ///< group names
inline constexpr uint32_t kList3prg = RIFF::FourCC("3prg");  ///< dimension regions
inline constexpr uint32_t kList3ewl = RIFF::FourCC("3ewl");  ///< one dimension region

inline constexpr uint32_t kChunk3gnm = RIFF::FourCC("3gnm");  ///< a group's name
inline constexpr uint32_t kChunkEinf = RIFF::FourCC("einf");  ///< statistics
inline constexpr uint32_t kChunk3crc = RIFF::FourCC("3crc");  ///< sample checksums
inline constexpr uint32_t kChunkSmpl = RIFF::FourCC("smpl");  ///< a sample's tuning and loop
inline constexpr uint32_t kChunk3gix = RIFF::FourCC("3gix");  ///< a sample's group
inline constexpr uint32_t kChunkEwav = RIFF::FourCC("ewav");  ///< a sample's compression
inline constexpr uint32_t kChunk3ewg = RIFF::FourCC("3ewg");  ///< instrument parameters
inline constexpr uint32_t kChunk3lnk = RIFF::FourCC("3lnk");  ///< dimensions and sample links
inline constexpr uint32_t kChunk3ewa = RIFF::FourCC("3ewa");  ///< synthesis parameters

inline constexpr uint32_t kChunkInam = RIFF::FourCC("INAM");
inline constexpr uint32_t kChunkIsft = RIFF::FourCC("ISFT");

}  // namespace gig
