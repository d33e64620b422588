/*
 * Builds a cell from its list, copies it, and writes it back. Beside the stored parameters it
 * keeps values derived from them: the gain as a factor, and pointers to the velocity tables that
 * the lookups read. The constructor derives these once the parameters are read, and each setter
 * renews the one that depends on it.
 */
#include "sorvel/gig/DimensionRegion.h"

#include <bit>
#include <cmath>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"
#include "sorvel/gig/ParameterChunk.h"

namespace gig {
namespace {

/// Gain counts attenuation in 1/655360 of a decibel; a factor of ten is 20 decibels.
constexpr double kGainPerDecade = 20 * 655360;

/// Where "wsmp" has its option word, which gig files fill with the crossfade.
constexpr uint32_t kCrossfadeOffset = 12;

// A positive gain attenuates: 13107200, which is 20 decibels, gives 0.1, and 0 gives 1.
double GainToFactor(int32_t gain) {
    return std::pow(10.0, -(gain / kGainPerDecade));
}

}  // namespace

DimensionRegion::DimensionRegion(Region* parent, RIFF::List* list)
    : DLS::Sampler(list), SampleAttenuation(GainToFactor(Gain)), ParentRegion(parent) {
    if (list->GetSubChunk(DLS::kChunkWsmp)) Crossfade = std::bit_cast<crossfade_t>(SamplerOptions);
    RIFF::Chunk* chunk = DLS::OpenChunk(list, kChunk3ewa);
    // A cell without the chunk gets defaults that depend on the file's version. Either way the
    // parameters must be in place before the tables below are selected by them.
    Parameters::operator=(chunk ? ReadParameterChunk(chunk)
                                : MissingParameterChunk(parent->GetFile()->IsVersion3()));
    SelectAttenuationTable();
    SelectReleaseTable();
    SelectCutoffTable();
}

// The private copy constructor also takes over the source's list pointer, which must be replaced
// before anything is written.
DimensionRegion::DimensionRegion(RIFF::List* list, const DimensionRegion& src)
    : DimensionRegion(src) {
    SamplerList = list;
}

DimensionRegion& DimensionRegion::operator=(const DimensionRegion& src) {
    // Kept aside because the base's assignment may replace it; the cell would then write itself
    // into the source's list. ParentRegion is left alone simply by not being assigned.
    RIFF::List* const list = SamplerList;
    DLS::Sampler::operator=(src);
    SamplerList = list;

    Parameters::operator=(src);
    SampleRef = src.SampleRef;
    Crossfade = src.Crossfade;
    SampleAttenuation = src.SampleAttenuation;
    VelocityTable = src.VelocityTable;
    VelocityAttenuationTable = src.VelocityAttenuationTable;
    VelocityReleaseTable = src.VelocityReleaseTable;
    VelocityCutoffTable = src.VelocityCutoffTable;
    return *this;
}

void DimensionRegion::UpdateChunks() {
    DLS::Sampler::UpdateChunks();
    // Follows the base's update, so that the crossfade has the last word in the option field. The
    // chunk needs at least 12 + 4 = 16 bytes for it.
    DLS::ChunkWriter(SamplerList, DLS::kChunkWsmp, kCrossfadeOffset + sizeof Crossfade)
        .Seek(kCrossfadeOffset)
        .Put32(std::bit_cast<uint32_t>(Crossfade));
    WriteParameterChunk(*this, SamplerList, ParentRegion->GetFile()->IsVersion3());
}

void DimensionRegion::SetGain(int gain) {
    DLS::Sampler::SetGain(gain);
    // Computed from the member that the base has just set, not from the argument, so the two agree
    // whatever the base stores.
    SampleAttenuation = GainToFactor(Gain);
}

// Has to run after a change to any of the three arguments; until then GetVelocityAttenuation reads
// the previous table.
void DimensionRegion::SelectAttenuationTable() {
    VelocityAttenuationTable = sharedTables.GetVelocityTable(
        VelocityResponseCurve, VelocityResponseDepth, VelocityResponseCurveScaling);
}

void DimensionRegion::SelectReleaseTable() {
    VelocityReleaseTable = sharedTables.GetReleaseVelocityTable(ReleaseVelocityResponseCurve,
                                                                ReleaseVelocityResponseDepth);
}

// The controller takes part in the choice as well as the curve, so four setters lead here.
void DimensionRegion::SelectCutoffTable() {
    VelocityCutoffTable = sharedTables.GetCutoffVelocityTable(
        VCFVelocityCurve, VCFVelocityDynamicRange, VCFVelocityScale, VCFCutoffController);
}

// Assigning the field directly would leave the lookups on the old table. The same holds for the
// setters below.
void DimensionRegion::SetVelocityResponseCurve(curve_type_t curve) {
    VelocityResponseCurve = curve;
    SelectAttenuationTable();
}

void DimensionRegion::SetVelocityResponseDepth(uint8_t depth) {
    VelocityResponseDepth = depth;
    SelectAttenuationTable();
}

void DimensionRegion::SetVelocityResponseCurveScaling(uint8_t scaling) {
    VelocityResponseCurveScaling = scaling;
    SelectAttenuationTable();
}

void DimensionRegion::SetReleaseVelocityResponseCurve(curve_type_t curve) {
    ReleaseVelocityResponseCurve = curve;
    SelectReleaseTable();
}

void DimensionRegion::SetReleaseVelocityResponseDepth(uint8_t depth) {
    ReleaseVelocityResponseDepth = depth;
    SelectReleaseTable();
}

void DimensionRegion::SetVCFCutoffController(vcf_cutoff_ctrl_t controller) {
    VCFCutoffController = controller;
    SelectCutoffTable();
}

void DimensionRegion::SetVCFVelocityCurve(curve_type_t curve) {
    VCFVelocityCurve = curve;
    SelectCutoffTable();
}

void DimensionRegion::SetVCFVelocityDynamicRange(uint8_t range) {
    VCFVelocityDynamicRange = range;
    SelectCutoffTable();
}

void DimensionRegion::SetVCFVelocityScale(uint8_t scale) {
    VCFVelocityScale = scale;
    SelectCutoffTable();
}

}  // namespace gig
