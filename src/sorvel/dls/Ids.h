/*
 * Names the RIFF list types and chunk ids by which the DLS classes find, create and save their
 * parts of the tree, so that reading and writing agree. The kList constants go to calls on
 * sub-lists and the kChunk constants to calls on plain chunks; the two kinds are not
 * interchangeable.
 */
#pragma once

#include "sorvel/riff/FourCC.h"

namespace DLS {

inline constexpr uint32_t kListDls = RIFF::FourCC("DLS ");
inline constexpr uint32_t kListInfo = RIFF::FourCC("INFO");
inline constexpr uint32_t kListWvpl = RIFF::FourCC("wvpl");  ///< wave pool
inline constexpr uint32_t kListDwpl = RIFF::FourCC("dwpl");  ///< wave pool, in some files
inline constexpr uint32_t kListWave = RIFF::FourCC("wave");
inline constexpr uint32_t kListLins = RIFF::FourCC("lins");  ///< instruments
// The trailing space is part of the four-character id, here as in "DLS ", "rgn " and "fmt ".
inline constexpr uint32_t kListIns = RIFF::FourCC("ins ");
inline constexpr uint32_t kListLrgn = RIFF::FourCC("lrgn");  ///< regions
inline constexpr uint32_t kListRgn = RIFF::FourCC("rgn ");
// As soon as a region list holds one of these, Instrument::LoadRegions reads only this type and
// passes over any "rgn " lists beside it.
inline constexpr uint32_t kListRgn2 = RIFF::FourCC("rgn2");
inline constexpr uint32_t kListLart = RIFF::FourCC("lart");  ///< articulations
inline constexpr uint32_t kListLar2 = RIFF::FourCC("lar2");

inline constexpr uint32_t kChunkVers = RIFF::FourCC("vers");
inline constexpr uint32_t kChunkDlid = RIFF::FourCC("dlid");
inline constexpr uint32_t kChunkColh = RIFF::FourCC("colh");  ///< number of instruments
inline constexpr uint32_t kChunkPtbl = RIFF::FourCC("ptbl");  ///< wave pool table
inline constexpr uint32_t kChunkFmt = RIFF::FourCC("fmt ");
inline constexpr uint32_t kChunkData = RIFF::FourCC("data");
inline constexpr uint32_t kChunkInsh = RIFF::FourCC("insh");  ///< instrument header
inline constexpr uint32_t kChunkRgnh = RIFF::FourCC("rgnh");  ///< region header
inline constexpr uint32_t kChunkWlnk = RIFF::FourCC("wlnk");  ///< wave link
inline constexpr uint32_t kChunkWsmp = RIFF::FourCC("wsmp");  ///< tuning, gain and loops
inline constexpr uint32_t kChunkArt1 = RIFF::FourCC("art1");
inline constexpr uint32_t kChunkArt2 = RIFF::FourCC("art2");

}  // namespace DLS
