#pragma once

#include <algorithm>
#include <optional>

#include "sorvel/dls/Sampler.h"
#include "sorvel/gig/Parameters.h"
#include "sorvel/gig/VelocityTables.h"

namespace gig {

class Region;
class Sample;

/// One cell of a region's grid of dimensions: everything that a voice needs. The audio thread
/// reads it freely, so it is edited only while the engines that play it are suspended.
class DimensionRegion : public DLS::Sampler, public Parameters {
public:
    /// `list` is the cell's "3ewl" list.
    DimensionRegion(Region* parent, RIFF::List* list);
    /// A copy, in the same region, that writes itself to `list`.
    DimensionRegion(RIFF::List* list, const DimensionRegion& src);
    /// Takes everything but the place: the list and the region stay.
    DimensionRegion& operator=(const DimensionRegion& src);

    Region* GetParent() const { return ParentRegion; }

    /// Factors from 0 to 1. A velocity above 127 counts as 127.
    double GetVelocityAttenuation(uint8_t velocity) const {
        return LookUp(*VelocityAttenuationTable, velocity);
    }
    double GetVelocityRelease(uint8_t velocity) const {
        return LookUp(*VelocityReleaseTable, velocity);
    }
    double GetVelocityCutoff(uint8_t velocity) const {
        return LookUp(*VelocityCutoffTable, velocity);
    }

    // The members from which something is derived.
    void SetGain(int gain) override;
    void SetVelocityResponseCurve(curve_type_t curve);
    void SetVelocityResponseDepth(uint8_t depth);
    void SetVelocityResponseCurveScaling(uint8_t scaling);
    void SetReleaseVelocityResponseCurve(curve_type_t curve);
    void SetReleaseVelocityResponseDepth(uint8_t depth);
    void SetVCFCutoffController(vcf_cutoff_ctrl_t controller);
    void SetVCFVelocityCurve(curve_type_t curve);
    void SetVCFVelocityDynamicRange(uint8_t range);
    void SetVCFVelocityScale(uint8_t scale);

    void UpdateChunks() override;

    Sample* SampleRef = nullptr;
    crossfade_t Crossfade;
    double SampleAttenuation = 1.0;  ///< Gain as a factor.

    /// The zone of each velocity, kept by the region in the cell of velocity zone 0. Without it
    /// the zones are of equal size.
    std::optional<std::array<uint8_t, 128>> VelocityTable;

private:
    friend class Region;

    /// A plain copy would share the list of its source.
    DimensionRegion(const DimensionRegion&) = default;

    static double LookUp(const VelocityResponse& table, uint8_t velocity) {
        return table[std::min<size_t>(velocity, table.size() - 1)];
    }

    void SelectAttenuationTable();
    void SelectReleaseTable();
    void SelectCutoffTable();

    Region* ParentRegion;
    VelocityTables sharedTables;
    const VelocityResponse* VelocityAttenuationTable = nullptr;
    const VelocityResponse* VelocityReleaseTable = nullptr;
    const VelocityResponse* VelocityCutoffTable = nullptr;
};

}  // namespace gig
