/*
 * Ties a range of keys and velocities to a sample. The constructor reads the link as a cue index,
 * and GetSample turns it into a pointer through the file when first asked. A save goes the other
 * way: WriteWaveLink asks the file for the sample's new cue. The casts rely on a fixed chain of
 * parents, from region to instrument to file.
 */
#include "sorvel/dls/Region.h"

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/File.h"

namespace DLS {
namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kHeaderSizeWithLayer = 14;
constexpr uint16_t kSelfNonExclusive = 1 << 0;

constexpr uint32_t kWaveLinkSize = 12;
constexpr uint16_t kPhaseMaster = 1 << 0;
constexpr uint16_t kMultiChannel = 1 << 1;

}  // namespace

// RegionOptions starts with its flag set so that a region without a header gets SelfNonExclusive
// true: ReadHeader derives the bool from the options in either case.
Region::Region(Instrument* instrument, RIFF::List* regionList)
    : Resource(instrument, regionList),
      Articulator(regionList),
      Sampler(regionList),
      RegionList(regionList),
      RegionOptions(kSelfNonExclusive) {
    ReadHeader();
    ReadWaveLink();
}

Instrument& Region::OwningInstrument() const {
    return *static_cast<Instrument*>(GetParent());
}

File& Region::OwningFile() const {
    return *static_cast<File*>(GetParent()->GetParent());
}

void Region::ReadHeader() {
    if (RIFF::Chunk* rgnh = OpenChunk(RegionList, kChunkRgnh)) {
        // Braces evaluate their elements from left to right, so the low word is read first. As
        // arguments of an ordinary function call, the two reads could run in either order.
        KeyRange = {rgnh->ReadUint16(), rgnh->ReadUint16()};
        VelocityRange = {rgnh->ReadUint16(), rgnh->ReadUint16()};
        RegionOptions = rgnh->ReadUint16();
        KeyGroup = rgnh->ReadUint16();
        if (rgnh->GetSize() >= kHeaderSizeWithLayer) Layer = rgnh->ReadUint16();
    }
    SelfNonExclusive = RegionOptions & kSelfNonExclusive;
}

void Region::ReadWaveLink() {
    if (RIFF::Chunk* wlnk = OpenChunk(RegionList, kChunkWlnk)) {
        WaveLinkOptions = wlnk->ReadUint16();
        PhaseGroup = wlnk->ReadUint16();
        Channel = wlnk->ReadUint32();
        WavePoolTableIndex = wlnk->ReadUint32();
    }
    PhaseMaster = WaveLinkOptions & kPhaseMaster;
    MultiChannel = WaveLinkOptions & kMultiChannel;
}

Sample* Region::GetSample() {
    // A link that leads nowhere leaves SampleRef null, so the next call looks it up again.
    if (!SampleRef) SampleRef = OwningFile().GetSampleOfCue(WavePoolTableIndex);
    return SampleRef;
}

void Region::SetSample(Sample* sample) {
    SampleRef = sample;
    // With a sample, the index no longer matters: GetSample returns the pointer and a save asks
    // for a new cue. Without one, it must be kNoSample, because GetSample would resolve an index
    // of 0 to the first cue.
    WavePoolTableIndex = sample ? 0 : kNoSample;
}

void Region::Unlink(const Sample* sample) {
    if (SampleRef == sample) SetSample(nullptr);
}

void Region::SetKeyRange(uint16_t low, uint16_t high) {
    // Set before the walk, so that this region meets the `<=` test below and can't be chosen as
    // its own successor.
    KeyRange = {low, high};
    Instrument& instrument = OwningInstrument();
    Region* firstAbove = nullptr;
    for (Region* region : instrument.GetRegions()) {
        // With other regions at low keys 24, 36 and 48, a new low key of 36 stops at 48, which
        // puts this region after its equal. If none is higher, firstAbove stays null and the
        // region goes to the end.
        if (region->KeyRange.Low <= low) continue;
        firstAbove = region;
        break;
    }
    instrument.MoveRegion(this, firstAbove);
}

void Region::UpdateChunks() {
    WriteHeader();
    Articulator::UpdateChunks();
    Sampler::UpdateChunks();
    WriteWaveLink();
}

void Region::WriteHeader() {
    RegionOptions = WithFlag(RegionOptions, kSelfNonExclusive, SelfNonExclusive);
    // An existing header keeps its form: a level 1 reader expects no layer in it.
    const bool addLayer = Layer != 0 && !RegionList->GetSubChunk(kChunkRgnh);
    ChunkWriter out(RegionList, kChunkRgnh, addLayer ? kHeaderSizeWithLayer : kHeaderSize);
    out.Put16(KeyRange.Low).Put16(KeyRange.High);
    out.Put16(VelocityRange.Low).Put16(VelocityRange.High);
    out.Put16(RegionOptions).Put16(KeyGroup);
    // The size of the body decides, not addLayer, which is false for a header that already exists,
    // even if that one has room for a layer.
    if (out.Body().size() >= kHeaderSizeWithLayer) out.Put16(Layer);
}

void Region::WriteWaveLink() {
    WaveLinkOptions = WithFlag(WaveLinkOptions, kPhaseMaster, PhaseMaster);
    WaveLinkOptions = WithFlag(WaveLinkOptions, kMultiChannel, MultiChannel);
    // GetSample runs before the assignment, so a link not yet looked up is still resolved by its
    // old index.
    WavePoolTableIndex = OwningFile().GetNewCueOfSample(GetSample());
    ChunkWriter(RegionList, kChunkWlnk, kWaveLinkSize)
        .Put16(WaveLinkOptions)
        .Put16(PhaseGroup)
        .Put32(Channel)
        .Put32(WavePoolTableIndex);
}

}  // namespace DLS
