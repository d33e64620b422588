#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sorvel/gig.h"
#include "support/Wave.h"

namespace Varnox::test {

/// A sample's position in its file.
using SampleId = size_t;
inline constexpr SampleId kNoSample = -1;

using CellEdit = std::function<void(::gig::DimensionRegion&)>;
/// `index` is the cell's in `DimensionRegions`.
using IndexedCellEdit = std::function<void(::gig::DimensionRegion&, uint32_t index)>;

/// A region to be built. Each cell starts with the library's defaults (unity note 60) and the loop
/// of its wave; then the edits run in the order given.
class RegionPlan {
public:
    RegionPlan(int low, int high, SampleId sample) : low(low), high(high), samples{sample} {}

    /// Takes the fewest bits that hold `zones`. The first dimension has the lowest index bits.
    RegionPlan& Dimension(::gig::dimension_t kind, int zones);

    /// Cell i plays `ids[i % ids.size()]`.
    RegionPlan& Samples(std::vector<SampleId> ids);

    RegionPlan& KeyGroup(int group);
    RegionPlan& UnityNote(int key);
    RegionPlan& Edit(CellEdit edit);
    RegionPlan& Edit(IndexedCellEdit edit);

private:
    friend class GigWriter;

    int low, high;
    int keyGroup = 0;
    std::vector<SampleId> samples;
    std::vector<::gig::dimension_def_t> dimensions;
    std::vector<IndexedCellEdit> edits;
};

class InstrumentPlan {
public:
    explicit InstrumentPlan(std::string name) : name(std::move(name)) {}

    RegionPlan& AddRegion(int low, int high, SampleId sample = kNoSample);

    /// The keys that select the zone of a keyboard dimension.
    InstrumentPlan& KeySwitches(int low, int high);

    /// The instrument's MIDI rule: `ControllerTrigger(64, {{.TriggerPoint = 64, .Key = 60}})`.
    InstrumentPlan& ControllerTrigger(int controller,
                                      std::vector<::gig::MidiRuleCtrlTrigger::trigger_t> points);

private:
    friend class GigWriter;

    std::string name;
    std::deque<RegionPlan> regions;
    ::gig::range_t keySwitches;
    int triggerController = 0;
    std::vector<::gig::MidiRuleCtrlTrigger::trigger_t> triggers;
};

/// Writes gig files for tests and benchmarks:
///
///     GigBuilder gig;
///     const SampleId soft = gig.AddSample({.frames = 500, .signal = Constant(100)});
///     const SampleId loud = gig.AddSample({.frames = 1 << 20, .channels = 2, .compressed = true});
///     gig.AddInstrument("Piano")
///         .AddRegion(21, 108)
///         .Dimension(::gig::dimension_velocity, 2)
///         .Samples({soft, loud})
///         .Edit([](auto& cell) { cell.EG1Release = 0.05; });
///     const std::string path = gig.Write(directory.Path("piano.gig"));
///
/// References to plans stay valid as more are added.
class GigBuilder {
public:
    /// The format's version, 2 or 3.
    explicit GigBuilder(int version = 3) : version(version) {}

    SampleId AddSample(Wave wave);
    InstrumentPlan& AddInstrument(std::string name = "Instrument");

    /// For whatever else a test needs, such as INFO strings: runs just before the file is saved.
    GigBuilder& Edit(std::function<void(::gig::File&)> edit);

    /// Returns `path`. One wave at a time is in memory, besides the compressed ones.
    std::string Write(const std::string& path) const;

private:
    friend class GigWriter;

    int version;
    std::vector<Wave> waves;
    std::deque<InstrumentPlan> instruments;
    std::vector<std::function<void(::gig::File&)>> edits;
};

/// The commonest file: one instrument that plays `wave` on every key. Returns `path`.
std::string WriteGig(const std::string& path, const Wave& wave, CellEdit edit = {});

/// A gig file opened for reading, with the RIFF file under it.
struct OpenGig {
    explicit OpenGig(const std::string& path) : riff(path), file(&riff) {}

    /// These throw std::out_of_range rather than give null.
    ::gig::Sample& Sample(size_t index = 0);
    ::gig::Instrument& Instrument(size_t index = 0);
    /// Of the first instrument.
    ::gig::Region& Region(size_t index = 0);
    /// Of the first region.
    ::gig::DimensionRegion& Cell(size_t index = 0);

    RIFF::File riff;
    ::gig::File file;
};

}  // namespace Varnox::test
