// Takes the input for a RIFF, a DLS and a gig file in turn. Each layer may refuse to load or to
// save it, but only with a RIFF::Exception; and what it does save must read back the same.
// Last, the engine plays it.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "Performance.h"
#include "Require.h"
#include "sorvel/gig.h"
#include "support/TempDirectory.h"

namespace {

using Varnox::String;

/// Everything that a save has to keep, as text.
using Contents = String;

// Prints an excerpt of both texts around their first difference before the check fails, since the
// message in `what` alone would not tell where they part.
void RequireSame(const Contents& before, const Contents& after, const char* what) {
    if (before != after) {
        constexpr size_t kContext = 60;
        const size_t at = std::ranges::mismatch(before, after).in1 - before.begin();
        // The std::min keeps the unsigned subtraction from wrapping: a difference at 20 starts the
        // excerpt at 0, one at 100 starts it at 40. If one text is the beginning of the other,
        // `at` is the shorter length, which substr still accepts.
        const size_t from = at - std::min(at, kContext);
        std::cerr << "Before:\n"
                  << before.substr(from, 2 * kContext) << "\nAfter:\n"
                  << after.substr(from, 2 * kContext) << '\n';
    }
    Require(before == after, what);
}

// Only RIFF::Exception counts as a refusal; anything else thrown passes through and ends the run.
// What the action did before it threw stays done.
template <class Action>
bool Succeeds(Action action) {
    try {
        action();
        return true;
    } catch (const RIFF::Exception&) {
        return false;
    }
}

// The unary plus promotes bytes and bools, so that they print as numbers and not as raw
// characters. Floating-point values keep the stream's default six significant digits, so a smaller
// difference goes unnoticed.
void Put(std::ostream& out, const auto&... values) {
    ((out << +values << ' '), ...);
    out << '\n';
}

// RIFF

Contents Describe(RIFF::List& list) {
    // The brackets and the size in front of each chunk's data keep nesting and boundaries
    // distinct, so two different trees do not run together into the same text. The order of the
    // chunks counts.
    Contents contents = list.GetListTypeString() + '(';
    for (auto* chunk = list.GetFirstSubChunk(); chunk; chunk = list.GetNextSubChunk()) {
        if (RIFF::List* subList = chunk->AsList()) {
            contents += Describe(*subList);
            continue;
        }
        String data(chunk->GetSize(), 0);
        chunk->SetPos(0);
        // With a word size of 1 the result counts bytes, and an empty chunk has to return 0.
        Require(chunk->Read(data.data(), data.size(), 1) == data.size(), "a chunk has its data");
        contents += chunk->GetChunkIDString() + std::to_string(data.size()) + ':' + data;
    }
    return contents + ')';
}

void ExerciseRiff(const String& path) {
    std::optional<RIFF::File> riff;
    // Loading the whole tree here brings out every refusal at once. Nothing below is wrapped in
    // Succeeds, so a tree that has loaded must also move, save and reopen without an exception.
    if (!Succeeds([&] { riff.emplace(path).LoadSubChunksRecursively(); })) return;

    // The move comes before the description, so `before` already holds the new order and the
    // comparison covers the move as well as the save.
    riff->MoveSubChunk(riff->GetFirstSubChunk(), nullptr);
    const Contents before = Describe(*riff);
    riff->Save();
    RIFF::File reopened(path);
    RequireSame(before, Describe(reopened), "a saved tree reads back the same");
}

// DLS

void DescribeArticulations(std::ostream& out, DLS::Articulator& owner) {
    for (auto* art = owner.GetFirstArticulation(); art; art = owner.GetNextArticulation()) {
        for (const DLS::Connection& connection : art->Connections) {
            const auto [source, control, destination, transform, scale] = connection.ToConnBlock();
            Put(out, source, control, destination, transform, scale);
        }
    }
}

// Serves the DLS regions and also the gig cells, which DescribeCells passes in one by one.
void DescribeSampler(std::ostream& out, const DLS::Sampler& sampler) {
    Put(out, sampler.UnityNote, sampler.FineTune, sampler.Gain);
    for (const auto& loop : sampler.SampleLoops) {
        Put(out, loop.LoopType, loop.LoopStart, loop.LoopLength);
    }
}

void DescribeRegion(std::ostream& out, DLS::Region& region) {
    Put(out, region.KeyRange.Low, region.KeyRange.High, region.KeyGroup, region.Layer);
    DescribeSampler(out, region);
    DescribeArticulations(out, region);
}

Contents Describe(DLS::File& file) {
    std::ostringstream out;
    for (DLS::Sample* sample : file.GetSamples()) {
        String frames(size_t{sample->GetSize()} * sample->FrameSize, 0);
        if (sample->GetSize() > 0) sample->SetPos(0);
        // A short read does not fail here: its count becomes part of the text, so the reread file
        // has to fall short by the same amount. The call also fills `frames`, which therefore has
        // to be written afterwards.
        Put(out, sample->Channels, sample->Read(frames.data(), sample->GetSize()));
        out << frames;
    }
    for (DLS::Instrument* instrument : file.GetInstruments()) {
        Put(out, instrument->IsDrum, instrument->Bank, instrument->Program);
        DescribeArticulations(out, *instrument);
        for (DLS::Region* region : instrument->GetRegions()) {
            DescribeRegion(out, *region);
            // A pointer would differ from one load to the next, so the sample is named by its cue
            // within the file.
            Put(out, file.GetNewCueOfSample(region->GetSample()));
        }
    }
    return out.str();
}

void Edit(DLS::File& file) {
    file.DeleteSample(file.GetFirstSample());
    DLS::Instrument* instrument = file.GetFirstInstrument();
    if (!instrument) instrument = file.AddInstrument();
    // Adding before deleting means that there is a region to delete. In an instrument without
    // regions, the new one itself goes again.
    instrument->AddRegion()->SetKeyRange(1, 2);
    instrument->DeleteRegion(instrument->GetFirstRegion());
}

// gig

constexpr uint32_t kBlockFrames = 300;

/// Reads as a disk stream does, with no more room than it has asked for.
void Stream(const gig::Sample& sample, const gig::DimensionRegion& cell) {
    // The block holds exactly the frames asked for, so that a write past them leaves the
    // allocation. An unplayable sample gets no room at all and is read nevertheless.
    std::vector<uint8_t> block(sample.IsPlayable() ? kBlockFrames * sample.FrameSize : 0);
    gig::buffer_t work = gig::Sample::CreateDecompressionBuffer(16 * kBlockFrames);
    gig::playback_state_t state{.loop_cycles_left = sample.LoopPlayCount};
    // The reads share one state, so the second and third continue where the one before stopped.
    for (int i = 0; i < 3; ++i) {
        const uint32_t frames =
            sample.ReadAndLoop(block.data(), kBlockFrames, &state, &cell, &work);
        Require(frames <= kBlockFrames, "a read delivers no more than was asked");
    }
    gig::Sample::DestroyDecompressionBuffer(work);
}

void DescribeSample(std::ostream& out, gig::Sample& sample) {
    Put(out, sample.FrameCount, sample.Channels, sample.BitsPerSample, sample.LoopPlayCount);
    if (!sample.IsPlayable()) return;

    const gig::buffer_t cache = sample.LoadSampleDataWithNullSamplesExtension(3);
    const std::string_view whole(static_cast<const char*>(cache.pStart), cache.Size);
    out << whole;

    // The position that SetPos returns, not the one asked for, is where the comparison starts. A
    // sample of 400 frames is read from frame 200 and has 200 left, so the block shrinks to those
    // before it is compared.
    const size_t middle = sample.SetPos(whole.size() / sample.FrameSize / 2);
    String block(kBlockFrames * sample.FrameSize, 0);
    block.resize(sample.Read(block.data(), kBlockFrames) * sample.FrameSize);
    Require(whole.substr(middle * sample.FrameSize).starts_with(block), "seeking finds its frame");
    // Comes last because `whole` is only a view into the cache.
    sample.ReleaseSampleData();
}

/// The cell that plays `value` in every dimension at once.
const gig::DimensionRegion& CellFor(const gig::Region& region, uint32_t value) {
    // Filling all kMaxDimensions entries gives the lookup a value for each dimension, however many
    // the region has.
    std::array<uint32_t, gig::kMaxDimensions> values;
    values.fill(value);
    const gig::DimensionRegion* cell = region.GetDimensionRegionByValue(values.data());
    Require(cell, "any values find a cell");
    return *cell;
}

void DescribeCells(std::ostream& out, gig::Region& region) {
    // Turns a cell into its place in the region, since addresses cannot be compared between two
    // loads.
    const auto indexOf = [&](const gig::DimensionRegion& cell) {
        const auto& cells = region.DimensionRegions;
        return std::ranges::find(cells, &cell, &std::unique_ptr<gig::DimensionRegion>::get) -
               cells.begin();
    };
    // Where each zone begins, over every value, since the zones of a split need not be equal.
    constexpr uint32_t kValues = 128;
    const gig::DimensionRegion* previous = nullptr;
    for (uint32_t value = 0; value < kValues; ++value) {
        const gig::DimensionRegion& cell = CellFor(region, value);
        // Writes a line only where the cell changes. Zones that end at 42, 85 and 127 give lines
        // for 0, 43 and 86; the null start makes sure that value 0 gets its line.
        if (&cell != previous) Put(out, value, indexOf(cell));
        previous = &cell;
    }
    // The last two values lie beyond what MIDI can send, and the lookups must still find a cell
    // for them. In `zones` they coincide, because UINT32_MAX narrows to 255.
    for (const uint32_t value : {0u, 1u, 64u, 127u, 255u, UINT32_MAX}) {
        std::array<uint8_t, gig::kMaxDimensions> zones;
        zones.fill(value);
        Require(region.GetDimensionRegionByBit(zones.data()), "any zones find a cell");
        const gig::DimensionRegion& cell = CellFor(region, value);
        Put(out, indexOf(cell), cell.GetVelocityAttenuation(value), cell.GetVelocityRelease(value),
            cell.GetVelocityCutoff(value));
    }
    Put(out, region.Dimensions, region.DimensionRegionCount, region.Layers);
    for (uint32_t i = 0; i < region.DimensionRegionCount; ++i) {
        Require(region.DimensionRegions[i] != nullptr, "every counted cell exists");
        const gig::DimensionRegion& cell = *region.DimensionRegions[i];
        DescribeSampler(out, cell);
        Put(out, region.GetFile()->GetNewCueOfSample(cell.SampleRef), cell.Pan);
        // A cell may have no sample, and is then described but not streamed. Streaming stops after
        // four cells, which bounds the work for a region with many.
        if (cell.SampleRef && i < 4) Stream(*cell.SampleRef, cell);
    }
}

Contents Describe(gig::File& file) {
    gig::progress_t progress{.callback = [](gig::progress_t* now) {
        Require(now->factor >= 0 && now->factor <= 1.001f, "progress stays in its range");
    }};
    // Loads the first instrument for the sake of the progress checks alone. The result is dropped,
    // and a file may have no instrument. The callback's limit lies a little above 1 to allow for
    // rounding in the float.
    file.GetInstrument(0, &progress);

    std::ostringstream out;
    Put(out, file.AllGroups().size());
    for (gig::Sample* sample : file.AllSamples()) {
        DescribeSample(out, *sample);
        // The call to value() insists that the sample's group is one of the file's own.
        Put(out, file.AllGroups().IndexOf(sample->GetGroup()).value());
    }
    for (gig::Instrument* instrument : file.AllInstruments()) {
        Put(out, instrument->Attenuation, instrument->GetMidiRule(0) != nullptr);
        for (gig::Region* region : instrument->AllRegions()) {
            DescribeRegion(out, *region);
            DescribeCells(out, *region);
        }
    }
    return out.str();
}

void Edit(gig::File& file) {
    // Each step that may be refused has a Succeeds of its own, so that one refusal does not keep
    // the others from running. The unwrapped steps have no such leave: Exercise does not catch
    // what they throw.
    Succeeds([&] { file.DeleteGroup(file.GetGroup(1)); });
    Succeeds([&] { file.DeleteSample(file.GetFirstSample()); });
    file.AddGroup();
    gig::Instrument* instrument = file.GetFirstInstrument();
    if (!instrument) instrument = file.AddInstrument();
    gig::Region* region = instrument->GetFirstRegion();
    if (!region) region = instrument->AddRegion();

    // Three zones do not split 128 values equally, so a save has to keep where each one ends.
    const gig::dimension_def_t breath{.dimension = gig::dimension_breath, .bits = 2, .zones = 3};
    Succeeds([&] { region->AddDimension(&breath); });
    Succeeds([&] { region->DeleteDimension(&region->DimensionDefinitions[0]); });
    // The upper key lies beyond MIDI's 127. DescribeRegion writes the range into the text, so
    // whatever the region holds after this call has to survive the save.
    region->SetKeyRange(100, 200);
}

// Both

template <class File>
struct Opened {
    explicit Opened(const String& path) : riff(path), file(&riff) {}
    Contents Read() { return Describe(file); }

    // Has to stand before `file`, which is built on its address. Destruction runs the other way
    // round, so the file goes while its RIFF tree still exists.
    RIFF::File riff;
    File file;
};

template <class File>
void Exercise(const String& path, const String& otherPath) {
    Contents before;
    const bool loads = Succeeds([&] { before = Opened<File>(path).Read(); });

    // With nothing loaded, the save has to find out for itself what there is to keep.
    const bool saves = Succeeds([&] { Opened<File>(path).file.Save(otherPath); });
    // Returns only after the save was tried, so that a file which cannot be described still goes
    // through Save. Without `before` there is nothing to compare.
    if (!loads) return;
    if (saves) {
        RequireSame(before, Opened<File>(otherPath).Read(), "a copy reads back the same");
    }

    // Starts from the input again, which is still unchanged because the first save went to
    // `otherPath`. The save below overwrites it.
    Opened<File> edited(path);
    Edit(edited.file);
    // Taken after the edit and before the save, this is the text that the reopened file has to
    // match.
    before = edited.Read();
    if (Succeeds([&] { edited.file.Save(); })) {
        RequireSame(before, Opened<File>(path).Read(), "an edited file reads back the same");
    }
}

// A refusal to load leaves `found` false and so counts as having no instrument.
bool HasInstrument(const String& path) {
    bool found = false;
    Succeeds([&] { found = Opened<gig::File>(path).file.GetFirstInstrument() != nullptr; });
    return found;
}

struct Workspace {
    // The link's target is relative, so it resolves inside the directory and follows every rewrite
    // of the input.
    Workspace() {
        // The input doubles as its own first extension file.
        std::filesystem::create_symlink("input.gig", directory.Path("input.gx01"));
    }
    Varnox::test::TempDirectory directory;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One workspace serves all runs of the process; creating the link a second time would throw.
    static const Workspace workspace;
    // Every stage calls this for itself, because the stages before it save into the same path and
    // would hand on a changed file.
    const auto freshInput = [&] {
        return workspace.directory.Write("input.gig", {reinterpret_cast<const char*>(data), size});
    };
    const String copy = workspace.directory.Path("copy.gig");

    ExerciseRiff(freshInput());
    Exercise<DLS::File>(freshInput(), copy);
    Exercise<gig::File>(freshInput(), copy);
    if (HasInstrument(freshInput())) PlayFile(freshInput());
    return 0;
}
