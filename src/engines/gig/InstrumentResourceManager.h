#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "common/EventListeners.h"
#include "common/Mutex.h"
#include "common/ResourceManager.h"
#include "engines/InstrumentManager.h"
#include "engines/gig/GigResourceManager.h"

namespace Varnox::gig {

class Engine;
class EngineChannel;
class InstrumentEditorProxy;

using InstrumentConsumer = ResourceConsumer<::gig::Instrument>;

/// Loads gig instruments, shares them among channels and editors, and keeps the start of their
/// samples in memory. Any thread but the audio thread may call.
class InstrumentResourceManager
    : public InstrumentManager,
      public ResourceManager<InstrumentManager::instrument_id_t, ::gig::Instrument>,
      public InstrumentEditorListener {
public:
    using mode_t = InstrumentManager::mode_t;

    /// Holds the manager lock. On the thread of an editor in the middle of a change, which holds
    /// it already, it does nothing.
    class Guard {
    public:
        explicit Guard(InstrumentResourceManager& manager);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        InstrumentResourceManager* locked = nullptr;
    };

    InstrumentResourceManager();
    ~InstrumentResourceManager() override;

    std::vector<instrument_id_t> Instruments() override;
    mode_t GetMode(const instrument_id_t& id) override;
    void SetMode(const instrument_id_t& id, mode_t mode) override;
    String GetInstrumentName(instrument_id_t id) override;
    String GetInstrumentDataStructureName(instrument_id_t id) override;
    String GetInstrumentDataStructureVersion(instrument_id_t id) override;
    void LaunchInstrumentEditor(instrument_id_t id) override;
    std::vector<instrument_id_t> GetInstrumentFileContent(String path) override;
    instrument_info_t GetInstrumentInfo(instrument_id_t id) override;

    /// Hands an instrument back while voices still play it. `inUse` has one entry for each of them,
    /// and each is matched by one HandBackDimReg, before or after this call. The caller holds the
    /// manager lock.
    void HandBackInstrument(::gig::Instrument* instrument, InstrumentConsumer* consumer,
                            std::span<::gig::DimensionRegion* const> inUse);
    /// One such voice has ended and its stream is gone. Never waits for a load.
    void HandBackDimReg(::gig::DimensionRegion* dimensionRegion);

    /// Caches for the engine's fragment size, or for the default one without an engine.
    static void CacheInitialSamples(::gig::Sample* sample, Engine* engine);
    static void CacheInitialSamples(::gig::Sample* sample, EngineChannel* channel);
    static void UncacheInitialSamples(::gig::Sample* sample);

    /// For a channel that is being destroyed: no editor will reach for it when it quits.
    void ForgetChannel(EngineChannel* channel);

    // The editor's thread. An announcement and its end come from the same thread.

    void OnInstrumentEditorQuit(InstrumentEditor* editor) override;
    void OnSamplesToBeRemoved(std::set<void*> samples, InstrumentEditor* editor) override;
    void OnSamplesRemoved(InstrumentEditor* editor) override;
    void OnDataStructureToBeChanged(void* object, String type, InstrumentEditor* editor) override;
    void OnDataStructureChanged(void* object, String type, InstrumentEditor* editor) override;
    void OnSampleReferenceChanged(void* oldSample, void* newSample,
                                  InstrumentEditor* editor) override;

    /// Held while a channel joins or leaves an engine, and while an editor keeps engines
    /// suspended: under it no engine comes or goes. Taken after the manager lock.
    Mutex SuspensionMutex;

protected:
    ::gig::Instrument* Create(instrument_id_t id, InstrumentConsumer* consumer,
                              void*& entryArgument) override;
    void Destroy(::gig::Instrument* instrument, void* entryArgument) override;
    void OnBorrow(::gig::Instrument* instrument, InstrumentConsumer* consumer,
                  void*& entryArgument) override;

private:
    struct instr_entry_t {
        instrument_id_t Id;
        ::gig::File* GigFile;
        /// The fragment size that the samples were cached for; 0 if no channel asked for the load.
        unsigned MaxSamplesPerCycle;
    };

    // The caller holds the manager lock for all of these.

    static void OnInstrumentLoadingProgress(::gig::progress_t* progress);
    ::gig::Instrument* ReadInstrument(::gig::File& file, const instrument_id_t& id);
    void CacheInstrument(const ::gig::Instrument& instrument, const instrument_id_t& id,
                         unsigned fragmentFrames);
    void CacheForLoadedInstruments(::gig::Sample* sample);
    bool HeldByEditor(::gig::Instrument* instrument);

    std::set<EngineChannel*> GetEngineChannelsUsing(::gig::Instrument* instrument);
    std::vector<::gig::Instrument*> GetInstrumentsCurrentlyUsedOf(::gig::File* file);
    std::set<Engine*> GetEnginesUsing(::gig::Instrument* instrument);
    std::set<Engine*> GetEnginesUsing(::gig::File* file);

    // These take it themselves.

    bool IsEditingThread() const { return editingThread.load() == std::this_thread::get_id(); }
    template <class Structure>
    void SuspendEnginesUsing(Structure* structure);
    void ResumeAllEngines();
    void SuspendRegion(::gig::Region* region);
    void ResumeRegion(::gig::Region* region);
    bool CloseProxy(InstrumentEditor* editor);

    GigResourceManager GigFiles;
    std::map<::gig::Instrument*, instr_entry_t> loaded;

    Mutex EditorProxiesMutex;
    std::vector<std::unique_ptr<InstrumentEditorProxy>> EditorProxies;

    /// The editor that is changing a whole file or instrument. It holds the manager lock and
    /// SuspensionMutex meanwhile, so that nobody loads or reads what is half changed.
    std::atomic<std::thread::id> editingThread;
    std::set<Engine*> SuspendedEngines;
};

}  // namespace Varnox::gig
