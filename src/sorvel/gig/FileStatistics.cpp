/*
 * Rebuilds the statistics chunk on a save. A Usage walks the regions and dimension regions of the
 * instruments it is given, counts what they use, and writes the result as one record.
 * UpdateStatisticsChunk fills a fresh Usage for each instrument, and one more that is given all of
 * them and goes to the front of the chunk.
 */
#include <limits>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"

// "einf" tells other software what the file and each instrument use. We only write it.

namespace gig {
namespace {

// Within a record.
constexpr size_t kCountsOffset = 4;
constexpr size_t kInstrumentIndexOffset = 36;
constexpr size_t kSampleCountOffset = 40;
constexpr size_t kSampleSetOffset = 48;

// The counts behind one record. The sample set doubles as the memory of what was counted: a sample
// used by many cells adds to the samples and channels once.
class Usage {
public:
    // One bit for each sample, and at least one byte: 20 samples take 20 / 8 + 1 = 3 bytes, so a
    // record has 51.
    explicit Usage(File& file) : file(file), sampleSet(file.GetSamples().size() / 8 + 1) {}

    size_t RecordSize() const { return kSampleSetOffset + sampleSet.size(); }

    void Add(const Instrument& instrument) {
        ++instruments;
        for (const Region* region : instrument.AllRegions()) {
            ++regions;
            cells += region->DimensionRegionCount;
            for (uint32_t i = 0; i < region->DimensionRegionCount; ++i) {
                Add(*region->DimensionRegions[i]);
            }
        }
    }

    void Write(DLS::ChunkWriter& chunk, size_t record) const {
        // The fields do not fill the record. Seek steps over the gaps, whose bytes stay as they
        // are.
        chunk.Seek(record + kCountsOffset).Put32(channels).Put32(samples).Put32(instruments);
        chunk.Put32(regions).Put32(cells).Put32(loopedCells);
        chunk.Seek(record + kSampleCountOffset).Put32(file.GetSamples().size());
        chunk.Seek(record + kSampleSetOffset).PutBytes(sampleSet);
    }

private:
    void Add(const DimensionRegion& cell) {
        if (!cell.SampleLoops.empty()) ++loopedCells;

        const uint32_t index = file.GetNewCueOfSample(cell.SampleRef);
        if (index == DLS::kNoSample) return;
        // Sample 10 is bit 2 of byte 1.
        const uint8_t bit = 1 << index % 8;
        if (sampleSet[index / 8] & bit) return;
        sampleSet[index / 8] |= bit;
        ++samples;
        channels += cell.SampleRef->Channels;
    }

    File& file;
    std::vector<uint8_t> sampleSet;
    uint32_t channels = 0;
    uint32_t samples = 0;
    uint32_t instruments = 0;
    uint32_t regions = 0;
    uint32_t cells = 0;
    uint32_t loopedCells = 0;
};

}  // namespace

void File::UpdateStatisticsChunk(bool isNewFile) {
    const RIFF::Chunk* existing = RiffFile->GetSubChunk(kChunkEinf);
    if (!existing && !isNewFile) return;

    // The whole file's record comes first, then one for each instrument.
    Usage total(*this);
    const uint64_t size = uint64_t{total.RecordSize()} * (Instruments.size() + 1);
    if (size > std::numeric_limits<int>::max())
        throw Exception("File too large for the RIFF format");
    // Compared before the writer sets the new size. When the size changes, old bytes would end up
    // in the gaps of other records, so the chunk is zeroed first. At the same size the gaps keep
    // their content.
    const bool recordsMove = !existing || existing->GetNewSize() != size;
    auto chunk = DLS::ChunkWriter::Exactly(RiffFile, kChunkEinf, size);
    if (recordsMove) chunk.PutZeros(size);

    uint32_t index = 0;
    for (const Instrument* instrument : AllInstruments()) {
        // Record 0 belongs to the whole file. With 51 bytes a record, the first instrument starts
        // at 51 and the second at 102.
        const size_t record = (index + 1) * total.RecordSize();
        Usage own(*this);
        own.Add(*instrument);
        own.Write(chunk, record);
        chunk.Seek(record + kInstrumentIndexOffset).Put32(index++);
        total.Add(*instrument);
    }
    total.Write(chunk, 0);
}

}  // namespace gig
