#include "engines/gig/InstrumentResourceManager.h"

#include <algorithm>
#include <new>

#include "common/Console.h"
#include "common/global_private.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/SubFragment.h"

namespace Varnox::gig {
namespace {

/// What a long sample keeps in RAM beyond the furthest start of a cell that plays it: a voice plays
/// that while the disk thread fills the stream. The first fragment of a note always comes from RAM,
/// so it is also at least a whole fragment at the highest pitch that a voice may reach.
constexpr uint32_t kPreloadFrames = 32768;

/// How far the interpolation looks ahead.
constexpr uint32_t kInterpolationFrames = 3;

/// The part of a load's progress that goes to parsing; caching has the rest.
constexpr float kParsingShare = 0.9f;
constexpr float kCachingShare = 0.1f;

struct ProgressTarget {
    InstrumentResourceManager* manager;
    const InstrumentManager::instrument_id_t* id;
};

/// 0 for a consumer that plays nothing.
unsigned FragmentFramesOf(InstrumentConsumer* consumer) {
    auto* const channel = dynamic_cast<EngineChannel*>(consumer);
    if (!channel) return 0;
    const auto* const engine = static_cast<Engine*>(channel->GetEngine());
    return engine ? engine->MaxSamplesPerCycle()
                  : InstrumentResourceManager::kDefaultFragmentFrames;
}

void CacheRegion(::gig::Region& region, unsigned fragmentFrames) {
    const auto cache = [&](::gig::Sample* sample) {
        InstrumentResourceManager::CacheInitialSamples(
            sample, fragmentFrames, InstrumentResourceManager::LatestStart(region, sample));
    };
    cache(region.GetSample());
    for (::gig::DimensionRegion* dimensionRegion : region.AllDimensionRegions())
        cache(dimensionRegion->SampleRef);
}

/// What a voice may read of its sample in one fragment, at the highest pitch.
uint32_t FastestFragmentFrames(unsigned fragmentFrames) {
    return fragmentFrames * kMaxPitchRatio + kInterpolationFrames;
}

uint32_t PreloadFrames(unsigned fragmentFrames) {
    return std::max(kPreloadFrames, FastestFragmentFrames(fragmentFrames));
}

}  // namespace

std::vector<InstrumentManager::instrument_id_t> InstrumentResourceManager::Instruments() {
    return Entries();
}

InstrumentManager::mode_t InstrumentResourceManager::GetMode(const instrument_id_t& id) {
    return static_cast<mode_t>(AvailabilityMode(id));
}

void InstrumentResourceManager::SetMode(const instrument_id_t& id, mode_t mode) {
    SetAvailabilityMode(id, static_cast<ResourceManager::mode_t>(mode));
}

String InstrumentResourceManager::GetInstrumentName(const instrument_id_t& id) {
    const LockGuard lock = ScopedLock();
    const ::gig::Instrument* const instrument = Resource(id);
    return instrument ? instrument->InfoStrings->Name : String();
}

String InstrumentResourceManager::GetInstrumentDataStructureName(const instrument_id_t&) {
    return ::gig::libraryName();
}

String InstrumentResourceManager::GetInstrumentDataStructureVersion(const instrument_id_t&) {
    return ::gig::libraryVersion();
}

void InstrumentResourceManager::HandBackInstrument(::gig::Instrument* instrument,
                                                   InstrumentConsumer* consumer,
                                                   std::span<::gig::DimensionRegion* const> inUse) {
    if (!inUse.empty()) GigFiles.AddUses(FileOf(instrument), inUse);
    HandBack(instrument, consumer);
}

// A consumer that plays another instrument is in no entry that the reading touches: only the
// entry being read hears of its progress, and nobody else can call a consumer while the reading
// holds the lock. So the consumer may stop playing at once, and the reading drops it from its
// entry before anyone else can reach it.
void InstrumentResourceManager::HandBackInstrument(const instrument_id_t& id,
                                                   InstrumentConsumer* consumer,
                                                   const std::function<stopped_t()>& stop) {
    {
        const LockGuard guard(PendingMutex);
        if (BeingRead && *BeingRead != id) {
            const auto [instrument, inUse] = stop();
            if (!inUse.empty()) GigFiles.AddUses(FileOf(instrument), inUse);
            PendingHandBacks.push_back({instrument, consumer});
            return;
        }
    }
    const LockGuard lock = ScopedLock();
    const auto [instrument, inUse] = stop();
    HandBackInstrument(instrument, consumer, inUse);
}

class InstrumentResourceManager::Reading {
public:
    Reading(InstrumentResourceManager& manager, const instrument_id_t& id) : manager(manager) {
        const LockGuard guard(manager.PendingMutex);
        manager.BeingRead = id;
    }

    // Still under the manager lock.
    ~Reading() {
        std::vector<pending_hand_back_t> handedBack;
        {
            const LockGuard guard(manager.PendingMutex);
            manager.BeingRead.reset();
            handedBack.swap(manager.PendingHandBacks);
        }
        for (const auto& [instrument, consumer] : handedBack)
            manager.HandBack(instrument, consumer);
    }

    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

private:
    InstrumentResourceManager& manager;
};

void InstrumentResourceManager::HandBackDimReg(::gig::DimensionRegion* dimensionRegion) {
    GigFiles.EndUse(dimensionRegion);
}

void InstrumentResourceManager::CacheInitialSamples(::gig::Sample* sample, unsigned fragmentFrames,
                                                    uint32_t firstFrame) {
    if (!sample || sample->FrameCount == 0) return;
    const ::gig::buffer_t cache = sample->GetCache();
    const uint32_t silentFrames = FastestFragmentFrames(fragmentFrames);
    const uint64_t wanted = uint64_t{firstFrame} + PreloadFrames(fragmentFrames);
    try {
        if (sample->FrameCount > wanted) {
            if (cache.Size / sample->FrameSize < wanted)
                sample->LoadSampleData(static_cast<uint32_t>(wanted));
        } else if (cache.Size == 0 || cache.NullExtensionSize / sample->FrameSize < silentFrames) {
            sample->LoadSampleDataWithNullSamplesExtension(silentFrames);
        }
    } catch (const std::bad_alloc&) {
        // The instrument is still of use without this sample.
    }
    if (sample->GetCache().Size == 0) PrintError("Unable to cache sample - maybe memory full!\n");
}

uint32_t InstrumentResourceManager::LatestStart(const ::gig::Region& region,
                                                const ::gig::Sample* sample) {
    uint32_t latest = 0;
    for (const ::gig::DimensionRegion* cell : region.AllDimensionRegions()) {
        if (cell->SampleRef == sample) latest = std::max<uint32_t>(latest, cell->SampleStartOffset);
    }
    return latest;
}

void InstrumentResourceManager::UncacheInitialSamples(::gig::Sample* sample) {
    Print("Uncaching sample %jx\n", uintmax_t{reinterpret_cast<uintptr_t>(sample)});
    sample->ReleaseSampleData();
}

::gig::Instrument* InstrumentResourceManager::Create(instrument_id_t id,
                                                     InstrumentConsumer* consumer,
                                                     void*& entryArgument) {
    const Reading reading(*this, id);
    ::gig::File* const file = GigFiles.BorrowFor(id.FileName, id.Index);
    try {
        ::gig::Instrument* const instrument = ReadInstrument(*file, id);
        const unsigned fragmentFrames = FragmentFramesOf(consumer);
        CacheInstrument(*instrument, id, fragmentFrames ? fragmentFrames : kDefaultFragmentFrames);
        entryArgument = &(loaded[id] = {id, file, instrument, fragmentFrames});
        return instrument;
    } catch (...) {
        GigFiles.HandBackFor(file, id.Index);
        throw;
    }
}

void InstrumentResourceManager::Destroy(::gig::Instrument*, void* entryArgument) {
    const instr_entry_t entry = *static_cast<instr_entry_t*>(entryArgument);
    loaded.erase(entry.Id);
    GigFiles.HandBackFor(entry.GigFile, entry.Id.Index);
}

void InstrumentResourceManager::OnBorrow(::gig::Instrument* instrument,
                                         InstrumentConsumer* consumer, void*& entryArgument) {
    auto& entry = *static_cast<instr_entry_t*>(entryArgument);
    const unsigned required = FragmentFramesOf(consumer);
    if (entry.MaxSamplesPerCycle >= required) return;

    if (HeldByEditor(instrument)) {
        // A reload would pull the instrument, and all unsaved work, from under the editor.
        for (::gig::Region* region : instrument->AllRegions()) CacheRegion(*region, required);
        entry.MaxSamplesPerCycle = required;
    } else {
        Update(instrument, consumer);
    }
}

void InstrumentResourceManager::OnInstrumentLoadingProgress(::gig::progress_t* progress) {
    const auto& target = *static_cast<ProgressTarget*>(progress->custom);
    target.manager->DispatchResourceProgressEvent(*target.id, kParsingShare * progress->factor);
}

::gig::Instrument* InstrumentResourceManager::ReadInstrument(::gig::File& file,
                                                             const instrument_id_t& id) {
    Print("Loading gig instrument ('%s',%d)...", id.FileName.c_str(), static_cast<int>(id.Index));
    ProgressTarget target{this, &id};
    ::gig::progress_t progress;
    progress.callback = OnInstrumentLoadingProgress;
    progress.custom = &target;

    ::gig::Instrument* const instrument = file.GetInstrument(id.Index, &progress);
    if (!instrument) {
        throw InstrumentManagerException("There's no instrument with index " + ToString(id.Index) +
                                         ".");
    }
    file.GetFirstSample();
    Print("OK\n");
    return instrument;
}

void InstrumentResourceManager::CacheInstrument(::gig::Instrument& instrument,
                                                const instrument_id_t& id,
                                                unsigned fragmentFrames) {
    Print("Caching initial samples...");
    const auto& regions = instrument.AllRegions();
    float done = 0;
    for (::gig::Region* region : regions) {
        DispatchResourceProgressEvent(id, kParsingShare + kCachingShare * done++ / regions.size());
        CacheRegion(*region, fragmentFrames);
    }
    Print("OK\n");
    DispatchResourceProgressEvent(id, 1);
}

}  // namespace Varnox::gig
