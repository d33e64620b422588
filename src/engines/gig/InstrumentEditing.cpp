// Editors that change an instrument while channels play it.

#include <algorithm>

#include "common/Console.h"
#include "engines/gig/DiskThread.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/InstrumentResourceManager.h"
#include "plugins/InstrumentEditorFactory.h"

namespace Varnox::gig {
namespace {

// A change to either of these two types suspends whole engines and keeps both locks from the
// announcement to its end. A region or dimension region goes through RegionOf instead and is
// suspended on its own.
constexpr char kFileType[] = "gig::File";
constexpr char kInstrumentType[] = "gig::Instrument";

/// The region that is, or holds, the object; null for any other type.
::gig::Region* RegionOf(void* object, const String& type) {
    // The string is all that tells what the untyped pointer is, so the editor must pass the two as
    // a matching pair.
    if (type == "gig::Region") return static_cast<::gig::Region*>(object);
    if (type == "gig::DimensionRegion")
        return static_cast<::gig::DimensionRegion*>(object)->GetParent();
    return nullptr;
}

void ReportUnknownType(const String& type, const char* request) {
    PrintError(
        "gig::InstrumentResourceManager: ERROR, unknown data structure '%s' requested to be %s by "
        "instrument editor. This is a bug!\n",
        type.c_str(), request);
}

bool SampleReferencedByInstrument(const ::gig::Sample* sample, ::gig::Instrument* instrument) {
    for (::gig::Region* region : instrument->AllRegions()) {
        for (const ::gig::DimensionRegion* dimensionRegion : region->AllDimensionRegions())
            if (dimensionRegion->SampleRef == sample) return true;
    }
    return false;
}

}  // namespace

void InstrumentResourceManager::LaunchInstrumentEditor(const instrument_id_t& id) {
    const String name = GetInstrumentDataStructureName(id);
    const String version = GetInstrumentDataStructureVersion(id);
    const std::vector<String> editors = InstrumentEditorFactory::MatchingEditors(name, version);
    if (editors.empty()) {
        throw InstrumentManagerException(
            "There is no instrument editor capable to handle this instrument");
    }
    Print(
        "Found matching editor '%s' for instrument ('%s', %d) having data structure ('%s','%s')\n",
        editors.front().c_str(), id.FileName.c_str(), static_cast<int>(id.Index), name.c_str(),
        version.c_str());

    InstrumentEditor* const editor = InstrumentEditorFactory::Create(editors.front());
    try {
        editor->AddListener(this);
        // Connected before it starts: it may play a note, or quit, at once.
        editor->Launch(OpenProxy(id, editor), name, version);
    } catch (...) {
        // Channels are disconnected while the editor they were connected to still exists. The
        // result is ignored because OpenProxy may have thrown before it listed a proxy, for
        // example when the instrument could not be loaded.
        CloseProxy(editor);
        InstrumentEditorFactory::Destroy(editor);
        throw;
    }
}

// Takes the mutex that CloseProxy holds while it disconnects channels. A channel that calls this
// before it goes away has therefore either been disconnected already or is no longer in the set.
void InstrumentResourceManager::ForgetChannel(EngineChannel* channel) {
    const LockGuard guard(EditorProxiesMutex);
    for (const auto& proxy : EditorProxies) proxy->channels.erase(channel);
}

void InstrumentResourceManager::OnInstrumentEditorQuit(InstrumentEditor* editor) {
    Print("InstrumentResourceManager: instrument editor quit, doing cleanup\n");
    ResumeAllEngines();  // It may have quit in the middle of a change.
    if (!CloseProxy(editor))
        PrintError("Eeeek, could not find instrument editor proxy, this is a bug!\n");
}

void InstrumentResourceManager::OnSamplesToBeRemoved(std::set<void*> samples, InstrumentEditor*) {
    if (samples.empty()) {
        PrintError(
            "gig::InstrumentResourceManager: WARNING, OnSamplesToBeRemoved() called with empty "
            "list, this is a bug!\n");
        // Nothing gets suspended here, so the OnSamplesRemoved that follows has nothing of its own
        // to resume.
        return;
    }
    // One sample stands for the whole set, so all of them must belong to the same file. The
    // engines that play from it stay suspended until OnSamplesRemoved.
    SuspendEnginesUsing(FileOf(static_cast<::gig::Sample*>(*samples.begin())));
}

void InstrumentResourceManager::OnSamplesRemoved(InstrumentEditor*) {
    ResumeAllEngines();
}

void InstrumentResourceManager::OnDataStructureToBeChanged(void* object, String type,
                                                           InstrumentEditor*) {
    if (type == kFileType)
        SuspendEnginesUsing(static_cast<::gig::File*>(object));
    else if (type == kInstrumentType)
        SuspendEnginesUsing(static_cast<::gig::Instrument*>(object));
    else if (::gig::Region* const region = RegionOf(object, type))
        HandRegionToEngines(region, &Engine::Suspend);
    else
        ReportUnknownType(type, "suspended");
}

void InstrumentResourceManager::OnDataStructureChanged(void* object, String type,
                                                       InstrumentEditor*) {
    // A cell may start later now.
    if (type == kFileType) {
        {
            // Guards the walk through `loaded`. The block ends the guard before ResumeAllEngines
            // lets go of the manager lock.
            const LockGuard lock = ScopedLock();
            for (::gig::Instrument* instrument :
                 GetInstrumentsCurrentlyUsedOf(static_cast<::gig::File*>(object)))
                CacheForLoadedInstruments(*instrument);
        }
        ResumeAllEngines();
    } else if (type == kInstrumentType) {
        // Caching comes before resuming, so that a voice finds its first frames in RAM. If a
        // cell's start moves from 0 to 50000, a long sample needs at least 50000 + 32768 = 82768
        // frames cached, and the old cache may end before that.
        CacheForLoadedInstruments(*static_cast<::gig::Instrument*>(object));
        ResumeAllEngines();
    } else if (::gig::Region* const region = RegionOf(object, type)) {
        CacheForLoadedInstruments(*region);
        HandRegionToEngines(region, &Engine::Resume);
    } else {
        ReportUnknownType(type, "resumed");
    }
}

// Either pointer may be null, when a cell had no sample before or has none now. The old sample
// goes first, so its memory can be given up before the new one is loaded. If both are the same,
// the cell still refers to it and the cache stays.
void InstrumentResourceManager::OnSampleReferenceChanged(void* oldSample, void* newSample,
                                                         InstrumentEditor*) {
    const LockGuard lock = ScopedLock();
    if (oldSample) UncacheIfUnreferenced(static_cast<::gig::Sample*>(oldSample));
    if (newSample) CacheForLoadedInstruments(static_cast<::gig::Sample*>(newSample));
}

// One cache serves all loaded instruments of the file, so it is sized for the largest fragment and
// the furthest start among them. An entry loaded without a channel has a fragment size of 0, and
// the default is the floor: entries of 0 and 1024 give 1024, while 0 alone gives 128.
void InstrumentResourceManager::CacheForLoadedInstruments(::gig::Sample* sample) {
    unsigned fragmentFrames = kDefaultFragmentFrames;
    uint32_t firstFrame = 0;
    for (const auto& [id, entry] : loaded) {
        if (entry.GigFile != FileOf(sample)) continue;
        fragmentFrames = std::max(fragmentFrames, entry.MaxSamplesPerCycle);
        for (const ::gig::Region* region : entry.Instrument->AllRegions())
            firstFrame = std::max(firstFrame, LatestStart(*region, sample));
    }
    CacheInitialSamples(sample, fragmentFrames, firstFrame);
}

void InstrumentResourceManager::CacheForLoadedInstruments(const ::gig::Region& region) {
    const LockGuard lock = ScopedLock();  // Left to a whole change that holds it already.
    for (const ::gig::DimensionRegion* cell : region.AllDimensionRegions()) {
        // A cell may have no sample, and the overload for samples looks up the file through the
        // pointer, so null must stop here.
        if (cell->SampleRef) CacheForLoadedInstruments(cell->SampleRef);
    }
}

void InstrumentResourceManager::CacheForLoadedInstruments(const ::gig::Instrument& instrument) {
    for (const ::gig::Region* region : instrument.AllRegions()) CacheForLoadedInstruments(*region);
}

// Drops the cache only if three things hold: some instrument of the file is loaded, none of those
// refers to the sample, and no voice left over from an instrument already handed back still plays
// it. Such voices are missing from the scan of instruments, so GigFiles has to be asked as well.
void InstrumentResourceManager::UncacheIfUnreferenced(::gig::Sample* sample) {
    const auto instruments = GetInstrumentsCurrentlyUsedOf(FileOf(sample));
    const bool referenced = std::ranges::any_of(instruments, [&](::gig::Instrument* instrument) {
        return SampleReferencedByInstrument(sample, instrument);
    });
    if (!instruments.empty() && !referenced && !GigFiles.InUse(sample))
        UncacheInitialSamples(sample);
}

// The type of the consumer tells editors from channels. OnBorrow relies on this to enlarge the
// caches in place rather than reload an instrument that is being edited.
bool InstrumentResourceManager::HeldByEditor(::gig::Instrument* instrument) {
    return std::ranges::any_of(ConsumersOf(instrument), [](InstrumentConsumer* consumer) {
        return dynamic_cast<InstrumentEditorProxy*>(consumer) != nullptr;
    });
}

std::set<EngineChannel*> InstrumentResourceManager::GetEngineChannelsUsing(
    ::gig::Instrument* instrument) {
    std::set<EngineChannel*> channels;
    for (InstrumentConsumer* consumer : ConsumersOf(instrument))
        if (auto* const channel = dynamic_cast<EngineChannel*>(consumer)) channels.insert(channel);
    return channels;
}

std::vector<::gig::Instrument*> InstrumentResourceManager::GetInstrumentsCurrentlyUsedOf(
    ::gig::File* file) {
    std::vector<::gig::Instrument*> instruments;
    for (const auto& [id, entry] : loaded)
        if (entry.GigFile == file) instruments.push_back(entry.Instrument);
    return instruments;
}

// Leftover voices are looked up by file, not by instrument. One that still plays another
// instrument of the same file is enough to widen the result to all connected engines.
std::set<Engine*> InstrumentResourceManager::GetEnginesUsing(::gig::Instrument* instrument) {
    return GetEnginesPlaying(FileOf(instrument), {instrument});
}

std::set<Engine*> InstrumentResourceManager::GetEnginesUsing(::gig::File* file) {
    return GetEnginesPlaying(file, GetInstrumentsCurrentlyUsedOf(file));
}

std::set<Engine*> InstrumentResourceManager::GetEnginesPlaying(
    ::gig::File* file, const std::vector<::gig::Instrument*>& instruments) {
    // Orphan voices have no channel that holds their instrument, so they may be in any engine.
    if (GigFiles.InUse(file)) return Engine::ConnectedEngines();

    // A channel without an engine adds nothing, and channels that share an engine add it once:
    // three channels on two engines give two entries.
    std::set<Engine*> engines;
    for (::gig::Instrument* instrument : instruments) {
        for (EngineChannel* channel : GetEngineChannelsUsing(instrument))
            if (Engine* const engine = channel->engine) engines.insert(engine);
    }
    return engines;
}

template <class Structure>
void InstrumentResourceManager::SuspendEnginesUsing(Structure* structure) {
    ResumeAllEngines();  // One change at a time: a second announcement ends the first.
    // Both locks stay held when this function returns, and ResumeAllEngines releases them. The
    // manager lock comes first, in the same order as in HandRegionToEngines; the reverse order
    // could deadlock with it.
    Lock();
    SuspensionMutex.Lock();
    // A set's order is the same for all who hold several engines, so they cannot deadlock.
    SuspendedEngines = GetEnginesUsing(structure);
    for (Engine* engine : SuspendedEngines) engine->SuspendAll();
}

void InstrumentResourceManager::ResumeAllEngines() {
    // Holding SuspensionMutex is the sign of an open change. Without one, or on a thread other
    // than the one that announced it, the call does nothing, so callers need not check first.
    if (!IsChangingWhole()) return;
    for (Engine* engine : SuspendedEngines) engine->ResumeAll();
    // The set belongs to whoever holds SuspensionMutex, so it is emptied before the unlock. The
    // locks are then released in the reverse order of taking them.
    SuspendedEngines.clear();
    SuspensionMutex.Unlock();
    Unlock();
}

// `change` is Engine::Suspend or Engine::Resume. Unlike a whole change, this holds the locks for
// the one call only, so other threads can load instruments between the two.
void InstrumentResourceManager::HandRegionToEngines(::gig::Region* region,
                                                    void (Engine::*change)(::gig::Region*)) {
    if (IsChangingWhole()) return;  // Its engines are silent as it is.
    const LockGuard lock = ScopedLock();
    const LockGuard keepEngines(SuspensionMutex);
    for (Engine* engine : GetEnginesUsing(static_cast<::gig::Instrument*>(region->GetParent()))) {
        (engine->*change)(region);
        // The engine does not wait for the streams of voices that had just ended by themselves.
        engine->disk_thread->ServeOrders();
    }
}

::gig::Instrument* InstrumentResourceManager::OpenProxy(const instrument_id_t& id,
                                                        InstrumentEditor* editor) {
    // Held to the end, so that the consumers of the instrument stay the same between borrowing it
    // and connecting its channels.
    const LockGuard lock = ScopedLock();
    auto newProxy = std::make_unique<InstrumentEditorProxy>();
    newProxy->Editor = editor;
    newProxy->Instrument = Borrow(id, newProxy.get());

    const LockGuard guard(EditorProxiesMutex);
    // Listed before any channel is connected, so that CloseProxy can find and undo it if a later
    // step throws. Moving the unique_ptr leaves the proxy at its address, which Borrow was given
    // as the consumer.
    InstrumentEditorProxy& proxy = *EditorProxies.emplace_back(std::move(newProxy));
    proxy.channels = GetEngineChannelsUsing(proxy.Instrument);
    for (EngineChannel* channel : proxy.channels) channel->Connect(editor);
    return proxy.Instrument;
}

bool InstrumentResourceManager::CloseProxy(InstrumentEditor* editor) {
    std::unique_ptr<InstrumentEditorProxy> proxy;
    {
        const LockGuard guard(EditorProxiesMutex);
        const auto found = std::ranges::find(EditorProxies, editor, &InstrumentEditorProxy::Editor);
        if (found == EditorProxies.end()) return false;
        // Taken off the list but kept alive, because it remains the registered consumer until
        // HandBack below.
        proxy = std::move(*found);
        EditorProxies.erase(found);
        for (EngineChannel* channel : proxy->channels) channel->Disconnect(editor);
    }
    // Outside the block, because OpenProxy takes the manager lock before EditorProxiesMutex.
    // Handing back may need the manager lock, and waiting for it with the other mutex held would
    // turn that order round.
    HandBack(proxy->Instrument, proxy.get());
    return true;
}

}  // namespace Varnox::gig
