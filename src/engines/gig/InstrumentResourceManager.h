#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "common/InstrumentEditorListener.h"
#include "common/Mutex.h"
#include "common/ResourceManager.h"
#include "engines/InstrumentManager.h"
#include "engines/gig/GigResourceManager.h"
#include "engines/gig/InstrumentEditorProxy.h"

namespace Varnox::gig {

class Engine;
class EngineChannel;

using InstrumentConsumer = ResourceConsumer<::gig::Instrument>;

/// Loads gig instruments, shares them among channels and editors, and keeps the start of their
/// samples in memory. Any thread but the audio thread may call.
class InstrumentResourceManager
    : public InstrumentManager,
      public ResourceManager<InstrumentManager::instrument_id_t, ::gig::Instrument>,
      public InstrumentEditorListener {
public:
    using mode_t = InstrumentManager::mode_t;

    std::vector<instrument_id_t> Instruments() override;
    mode_t GetMode(const instrument_id_t& id) override;
    void SetMode(const instrument_id_t& id, mode_t mode) override;
    String GetInstrumentName(const instrument_id_t& id) override;
    String GetInstrumentDataStructureName(const instrument_id_t& id) override;
    String GetInstrumentDataStructureVersion(const instrument_id_t& id) override;
    void LaunchInstrumentEditor(const instrument_id_t& id) override;
    std::vector<instrument_id_t> GetInstrumentFileContent(const String& path) override;
    instrument_info_t GetInstrumentInfo(const instrument_id_t& id) override;

    /// Hands an instrument back while voices still play it. `inUse` has one entry for each of them,
    /// and each is matched by one HandBackDimReg, before or after this call. The caller holds the
    /// manager lock.
    void HandBackInstrument(::gig::Instrument* instrument, InstrumentConsumer* consumer,
                            std::span<::gig::DimensionRegion* const> inUse);
    /// What a consumer hands back once it has stopped playing.
    struct stopped_t {
        ::gig::Instrument* Instrument;
        std::span<::gig::DimensionRegion* const> InUse;
    };
    /// The same for a consumer of `id` that first has to stop playing: `stop` does that and says
    /// which instrument it held. It runs where no call can reach the consumer: under the manager
    /// lock, or at once while another instrument is being read. Only there is the instrument that
    /// it holds settled, as a reload under the lock replaces it. Then the reading takes the
    /// instrument back before it lets the lock go, and nothing calls the consumer after this
    /// returns.
    void HandBackInstrument(const instrument_id_t& id, InstrumentConsumer* consumer,
                            const std::function<stopped_t()>& stop);
    /// One such voice has ended and its stream is gone. Never waits for a load.
    void HandBackDimReg(::gig::DimensionRegion* dimensionRegion);

    /// What is cached for when no device is known.
    static constexpr unsigned kDefaultFragmentFrames = 128;

    /// Caches the start of a long sample, up to a stretch beyond `firstFrame` (the furthest start
    /// of a cell that plays it), or all of a short one with enough silence behind it for one
    /// fragment at the highest pitch. A cache only grows. Voices may be playing from it meanwhile.
    static void CacheInitialSamples(::gig::Sample* sample, unsigned fragmentFrames,
                                    uint32_t firstFrame = 0);
    static void UncacheInitialSamples(::gig::Sample* sample);
    /// The furthest start of the region's cells that play `sample`.
    static uint32_t LatestStart(const ::gig::Region& region, const ::gig::Sample* sample);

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
        ::gig::Instrument* Instrument;
        /// The fragment size that the samples were cached for; 0 if no channel asked for the load.
        unsigned MaxSamplesPerCycle;
    };

    // The caller holds the manager lock for all of these.

    static void OnInstrumentLoadingProgress(::gig::progress_t* progress);
    ::gig::Instrument* ReadInstrument(::gig::File& file, const instrument_id_t& id);
    void CacheInstrument(::gig::Instrument& instrument, const instrument_id_t& id,
                         unsigned fragmentFrames);
    void CacheForLoadedInstruments(::gig::Sample* sample);
    void UncacheIfUnreferenced(::gig::Sample* sample);
    bool HeldByEditor(::gig::Instrument* instrument);

    std::set<EngineChannel*> GetEngineChannelsUsing(::gig::Instrument* instrument);
    std::vector<::gig::Instrument*> GetInstrumentsCurrentlyUsedOf(::gig::File* file);
    /// These three also need SuspensionMutex.
    std::set<Engine*> GetEnginesUsing(::gig::Instrument* instrument);
    std::set<Engine*> GetEnginesUsing(::gig::File* file);
    std::set<Engine*> GetEnginesPlaying(::gig::File* file,
                                        const std::vector<::gig::Instrument*>& instruments);

    // These take it themselves.

    void CacheForLoadedInstruments(const ::gig::Region& region);
    void CacheForLoadedInstruments(const ::gig::Instrument& instrument);

    bool IsChangingWhole() const { return SuspensionMutex.IsHeldByCaller(); }
    template <class Structure>
    void SuspendEnginesUsing(Structure* structure);
    void ResumeAllEngines();
    void HandRegionToEngines(::gig::Region* region, void (Engine::*change)(::gig::Region*));
    ::gig::Instrument* OpenProxy(const instrument_id_t& id, InstrumentEditor* editor);
    bool CloseProxy(InstrumentEditor* editor);

    /// Marks the instrument that `Create` reads, and takes back what was handed back meanwhile.
    class Reading;

    /// What a consumer of another instrument has handed back while one was being read.
    struct pending_hand_back_t {
        ::gig::Instrument* Instrument;
        InstrumentConsumer* Consumer;
    };

    /// Taken after the manager lock, and never held while waiting for it.
    Mutex PendingMutex;
    std::optional<instrument_id_t> BeingRead;           ///< Under PendingMutex.
    std::vector<pending_hand_back_t> PendingHandBacks;  ///< Under PendingMutex.

    GigResourceManager GigFiles;
    std::map<instrument_id_t, instr_entry_t> loaded;  ///< Under the manager lock.

    Mutex EditorProxiesMutex;
    std::vector<std::unique_ptr<InstrumentEditorProxy>> EditorProxies;

    /// For the editor that is changing a whole file or instrument. It holds SuspensionMutex and the
    /// manager lock meanwhile, so that nobody loads or reads what is half changed.
    std::set<Engine*> SuspendedEngines;
};

}  // namespace Varnox::gig
