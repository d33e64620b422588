/*
 * Turns plans for samples, instruments and regions into a gig file on disk, and opens such files
 * for inspection. The plan types only collect values and edits in chained calls; nothing is
 * written until Write(), where a single writer object does all the work in its constructor. The
 * order there matters: samples exist before the regions that refer to them, edits run on the
 * finished tree, and plain sample data follows once the file has been saved. Sample ids are
 * positions in the builder's list of waves, and the writer keeps its own list in the same order.
 */
#include "support/GigBuilder.h"

#include <bit>
#include <stdexcept>

#include "support/Bytes.h"
#include "support/WaveEncoder.h"

namespace Varnox::test {
namespace {

/// Replaces the body of a sub-chunk, or adds it.
void SetChunk(RIFF::List* list, const char (&id)[5], std::string_view body) {
    // The array of 5 holds the four characters of the id and the closing zero.
    DLS::ChunkWriter::Exactly(list, RIFF::FourCC(id), body.size())
        .PutBytes({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
}

template <class T>
T& Require(T* found) {
    // Gives a test an ordinary exception to show in place of a crash on a null pointer.
    if (!found) throw std::out_of_range("The gig file has no such object");
    return *found;
}

}  // namespace

/// A new file that carries out a builder's plans. What the library cannot write, compressed data
/// and MIDI rules, goes straight into the chunk tree.
class GigWriter : public ::gig::File {
public:
    GigWriter(const GigBuilder& plan, const std::string& path) : plan(plan) {
        Version = plan.version == 3 ? VERSION_3 : VERSION_2;
        // Must come before the instruments, as Assign() looks samples up by their position in this
        // list.
        for (const Wave& wave : plan.waves) samples.push_back(Add(wave));
        StoreCompressedWaves();
        for (const InstrumentPlan& instrument : plan.instruments) Add(instrument);
        // Run late, so they see all samples and instruments and can override what the plans have
        // set, yet before saving, so that their changes reach the file.
        for (const auto& edit : plan.edits) edit(*this);
        Save(path);
        // The library writes sample data directly into the file, so the chunks need their place on
        // disk first. Add() has reserved it with Resize().
        WritePlainWaves();
    }

private:
    ::gig::Sample* Add(const Wave& wave) {
        ::gig::Sample* sample = AddSample();
        sample->InfoStrings->Name = wave.name;
        sample->Channels = wave.channels;
        sample->BitsPerSample = wave.bits;
        sample->SamplesPerSecond = wave.rate;
        sample->FrameSize = sample->BlockAlign = wave.FrameSize();
        sample->AverageBytesPerSecond = wave.rate * wave.FrameSize();
        if (wave.loop.length > 0) {
            sample->Loops = 1;
            sample->LoopType = static_cast<uint32_t>(wave.loop.kind);
            sample->LoopStart = wave.loop.start;
            // The end is the last frame inside the loop: a start of 100 and a length of 50 give
            // 149.
            sample->LoopEnd = wave.loop.start + wave.loop.length - 1;
            sample->LoopPlayCount = wave.loop.playCount;
        }
        sample->Resize(wave.frames);
        return sample;
    }

    void StoreCompressedWaves() {
        const auto lists = __ensureMandatoryChunksExist()->GetSubLists(DLS::kListWave);
        for (size_t i = 0; i < lists.size(); ++i) {
            // The wave lists come in the order in which the samples were added, so i fits both.
            if (!plan.waves[i].IsCompressed()) continue;
            // Replaces the data chunk that was sized for plain samples.
            SetChunk(lists[i], "data", Compress(plan.waves[i]));
            SetChunk(lists[i], "ewav", CompressionHeader(plan.waves[i]));
        }
    }

    void WritePlainWaves() {
        for (size_t i = 0; i < samples.size(); ++i) {
            const Wave& wave = plan.waves[i];
            if (!wave.IsCompressed()) samples[i]->Write(wave.Pcm().data(), wave.frames);
        }
    }

    void Add(const InstrumentPlan& wanted) {
        ::gig::Instrument* instrument = AddInstrument();
        instrument->InfoStrings->Name = wanted.name;
        instrument->DimensionKeyRange = wanted.keySwitches;
        for (const RegionPlan& region : wanted.regions) Fill(*instrument->AddRegion(), region);
        if (!wanted.triggers.empty()) AddControllerTrigger(wanted);
    }

    void AddControllerTrigger(const InstrumentPlan& wanted) {
        Bytes body;
        // The count of triggers goes to offset 36, the controller to 40, and the triggers follow
        // from 46 with 8 bytes each, so two of them end at 62.
        body.PadTo(32).U8(4, 16).PadTo(36).U8(wanted.triggers.size());
        body.PadTo(40).U8(wanted.triggerController).PadTo(46);
        for (const auto& t : wanted.triggers) {
            body.U8(t.TriggerPoint, t.Descending, t.Param3, t.Key, t.NoteOff, t.Velocity, t.Flag7,
                    0);
        }
        // Takes the last instrument in the file, so this must run before another one is added.
        RIFF::List* list = RiffFile->GetSubList(DLS::kListLins)->GetSubLists(DLS::kListIns).back();
        SetChunk(list->GetOrAddSubList(DLS::kListLart), "3ewg", body);
    }

    void Fill(::gig::Region& region, const RegionPlan& wanted) {
        region.SetKeyRange(wanted.low, wanted.high);
        region.KeyGroup = wanted.keyGroup;
        // Comes before the loop, because each dimension multiplies the dimension regions that the
        // loop visits.
        for (const auto& dimension : wanted.dimensions) region.AddDimension(&dimension);

        for (uint32_t index = 0; index < region.DimensionRegionCount; ++index) {
            ::gig::DimensionRegion& cell = *region.DimensionRegions[index];
            // Starts over when the samples run out: with 2 samples, dimension region 5 gets sample
            // 1. The list must not be empty.
            Assign(cell, wanted.samples[index % wanted.samples.size()]);
            // Runs after the sample is assigned, in the order in which the edits were added, so
            // the last one wins.
            for (const IndexedCellEdit& edit : wanted.edits) edit(cell, index);
        }
    }

    void Assign(::gig::DimensionRegion& cell, SampleId id) {
        if (id == kNoSample) return;
        // An id that AddSample() did not return ends in std::out_of_range.
        cell.SampleRef = samples.at(id);
        if (const Loop& loop = plan.waves[id].loop; loop.length > 0) {
            const DLS::sample_loop_t record{0, static_cast<uint32_t>(loop.kind), loop.start,
                                            loop.length};
            cell.AddSampleLoop(&record);
        }
    }

    const GigBuilder& plan;
    // Same order as plan.waves, so a SampleId is an index into both.
    std::vector<::gig::Sample*> samples;
};

RegionPlan& RegionPlan::Dimension(::gig::dimension_t kind, int zones) {
    // Smallest number of bits that can tell the zones apart: 4 zones need bit_width(3) = 2 bits, 5
    // zones need bit_width(4) = 3.
    const auto bits = static_cast<uint8_t>(std::bit_width(zones - 1u));
    dimensions.push_back({kind, bits, static_cast<uint8_t>(zones)});
    return *this;
}

RegionPlan& RegionPlan::Samples(std::vector<SampleId> ids) {
    samples = std::move(ids);
    return *this;
}

RegionPlan& RegionPlan::KeyGroup(int group) {
    keyGroup = group;
    return *this;
}

RegionPlan& RegionPlan::UnityNote(int key) {
    // Goes through the list of edits, so it covers all dimension regions, and a later edit can
    // still change the key.
    return Edit([key](::gig::DimensionRegion& cell) { cell.UnityNote = key; });
}

RegionPlan& RegionPlan::Edit(CellEdit edit) {
    return Edit([edit = std::move(edit)](::gig::DimensionRegion& cell, uint32_t) {
        // An empty function is accepted and does nothing, which lets WriteGig() pass its parameter
        // on unchecked.
        if (edit) edit(cell);
    });
}

RegionPlan& RegionPlan::Edit(IndexedCellEdit edit) {
    edits.push_back(std::move(edit));
    return *this;
}

RegionPlan& InstrumentPlan::AddRegion(int low, int high, SampleId sample) {
    return regions.emplace_back(low, high, sample);
}

InstrumentPlan& InstrumentPlan::KeySwitches(int low, int high) {
    keySwitches = {static_cast<uint8_t>(low), static_cast<uint8_t>(high)};
    return *this;
}

InstrumentPlan& InstrumentPlan::ControllerTrigger(
    int controller, std::vector<::gig::MidiRuleCtrlTrigger::trigger_t> points) {
    triggerController = controller;
    triggers = std::move(points);
    return *this;
}

SampleId GigBuilder::AddSample(Wave wave) {
    waves.push_back(std::move(wave));
    // The first sample gets id 0; ids stay valid because samples are only ever appended.
    return waves.size() - 1;
}

InstrumentPlan& GigBuilder::AddInstrument(std::string name) {
    return instruments.emplace_back(std::move(name));
}

GigBuilder& GigBuilder::Edit(std::function<void(::gig::File&)> edit) {
    edits.push_back(std::move(edit));
    return *this;
}

std::string GigBuilder::Write(const std::string& path) const {
    try {
        // The temporary is destroyed at the end of this statement, so the writer is gone before
        // the path is returned.
        GigWriter(*this, path);
    } catch (const RIFF::Exception& error) {
        // Test frameworks show the text of standard exceptions only.
        throw std::runtime_error(error.Message);
    }
    return path;
}

std::string WriteGig(const std::string& path, const Wave& wave, CellEdit edit) {
    GigBuilder gig;
    // One region over the whole keyboard, so any key plays the sample.
    gig.AddInstrument().AddRegion(0, 127, gig.AddSample(wave)).Edit(std::move(edit));
    return gig.Write(path);
}

::gig::Sample& OpenGig::Sample(size_t index) {
    // The list yields the base type. The cast holds because a gig file creates its samples as
    // ::gig::Sample.
    return static_cast<::gig::Sample&>(Require(file.GetSamples().At(index)));
}

::gig::Instrument& OpenGig::Instrument(size_t index) {
    return Require(file.GetInstrument(index));
}

::gig::Region& OpenGig::Region(size_t index) {
    return static_cast<::gig::Region&>(Require(Instrument().GetRegions().At(index)));
}

::gig::DimensionRegion& OpenGig::Cell(size_t index) {
    // An index past the end throws std::out_of_range from at(), the same type that Require()
    // throws for null.
    return Require(Region().DimensionRegions.at(index).get());
}

}  // namespace Varnox::test
