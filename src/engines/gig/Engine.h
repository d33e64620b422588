#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "common/ConditionServer.h"
#include "common/Pool.h"
#include "common/RingBuffer.h"
#include "engines/Engine.h"
#include "engines/common/Event.h"
#include "engines/gig/Curves.h"
#include "engines/gig/EventQueue.h"
#include "engines/gig/Midi.h"
#include "engines/gig/Voice.h"

namespace gig {
class Region;
class MidiRuleCtrlTrigger;
}  // namespace gig

namespace Varnox {
class AudioChannel;
class AudioOutputDevice;
class FxSend;
}  // namespace Varnox

namespace Varnox::gig {

class DiskThread;
class EngineChannel;
class InstrumentResourceManager;

/// Plays all the gig channels of one audio output device. It owns their voices, their events and
/// the disk thread, and lives from the first channel's connection to the last one's leaving.
///
/// Voices, keys and events belong to the audio thread. Another thread touches them only while it
/// has the engine paused (`Pause`, or `DisableAndLock` to `Enable`).
class Engine final : public Varnox::Engine {
public:
    static constexpr FloatTable<128> VolumeCurve = InitVolumeCurve();
    static constexpr FloatTable<129> PanCurve = InitPanCurve();
    static constexpr FloatTable<128> CrossfadeCurve = InitCrossfadeCurve();

    /// Keeps the audio thread, and other threads that would pause it, out of an engine for a
    /// scope. A null engine is left alone, as is natural for a channel without a device.
    class Pause {
    public:
        explicit Pause(Engine* engine) : engine(engine) {
            if (engine) engine->DisableAndLock();
        }
        Pause(Engine* engine, std::adopt_lock_t) : engine(engine) {}
        ~Pause() {
            if (engine) engine->Enable();
        }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        Engine* const engine;
    };

    Engine();
    ~Engine() override;

    /// The one manager of all gig engines.
    static InstrumentResourceManager& instruments();

    // These three need the manager's `SuspensionMutex`, which keeps engines from coming and going.

    static std::set<Engine*> ConnectedEngines();

    /// Enters `channel` in the device's engine, which is made if there is none.
    /// The engine comes back paused, for the channel to enable once it has set itself up.
    static Engine* AcquireEngine(EngineChannel* channel, AudioOutputDevice* device);

    /// Takes `channel` out again, and deletes the engine if it was the last. The
    /// caller has the engine paused, and the pause ends here.
    static void FreeEngine(EngineChannel* channel, AudioOutputDevice* device);

    /// Audio thread. Allocates nothing and takes no lock.
    int RenderAudio(unsigned samples) override;

    /// One MIDI thread.
    void SendSysex(void* data, unsigned size, MidiInputPort* port) override;

    // Control threads.

    void Reset() override;
    void SetMaxVoices(int count) override;
    void SetMaxDiskStreams(int count) override;

    /// Returns when no cycle runs, and keeps it so until the same thread calls `Enable`. Pauses
    /// of one thread nest.
    void DisableAndLock();
    void Disable() override;
    void Enable() override;

    /// Ends the voices of `region` and refuses new ones until `Resume`. Both return whether or
    /// not the device is rendering.
    void Suspend(::gig::Region* region);
    void Resume(::gig::Region* region);

    /// Pauses the engine, with every voice and stream ended, until the same thread's `ResumeAll`.
    void SuspendAll();
    void ResumeAll();

    // Any thread.

    unsigned VoiceCount() override;
    unsigned VoiceCountMax() override;
    unsigned MaxVoices() override;
    bool DiskStreamSupported() override;
    unsigned DiskStreamCount() override;
    unsigned DiskStreamCountMax() override;
    unsigned MaxDiskStreams() override;
    String DiskStreamBufferFillBytes() override;
    String DiskStreamBufferFillPercentage() override;
    String Description() override;
    String Version() override;
    String EngineName() override;
    InstrumentManager* GetInstrumentManager() override;

    /// The device's longest fragment. It is fixed before any channel knows the engine.
    unsigned MaxSamplesPerCycle() const { return max_samples_per_cycle; }

private:
    friend class EngineChannel;
    friend class InstrumentResourceManager;
    friend class Voice;

    using EventIterator = RTList<Event>::Iterator;
    using VoiceIterator = RTList<Voice>::Iterator;

    static constexpr int kEventPoolSize = 1024;
    static constexpr int kSysexBufferSize = 2048;
    static constexpr int kMaxSuspendedRegions = 128;

    /// Why voices are launched, which decides what the launch may do to other voices.
    enum class Launch {
        kNoteOn,          ///< Cuts off its key group, and steals.
        kReturnToKey,     ///< Mono mode falls back to a key that is still held. Steals.
        kReleaseTrigger,  ///< Gets a voice only if one is free.
        kAfterTheft,      ///< Takes the voice that was stolen for it.
    };

    /// Where the search for a voice to steal stopped, so that many thefts in one fragment cost
    /// one walk over the voices.
    struct TheftBookmark {
        RTList<unsigned>::Iterator key;
        VoiceIterator voice;
    };

    // Engine.cpp: set-up and limits. The engine is paused or not yet rendered.
    void Connect(AudioOutputDevice* device);
    void SetUpFadeOut();
    void ReplaceDiskThread(int streams);
    void StopDiskThread();
    void BindVoices();
    void ResetInternal();

    // EngineRender.cpp
    void RenderCycle(unsigned samples);
    void BeginChannels();
    void RenderActiveVoices(EngineChannel& channel, unsigned samples);
    void HoldMutedVoices(EngineChannel& channel);
    void RenderStolenVoices(unsigned samples);
    void RenderVoice(EngineChannel& channel, VoiceIterator& voice, unsigned samples);
    void PostProcess(EngineChannel& channel);
    void PublishCounts();
    void ClearEventLists();
    void FreeVoice(EngineChannel& channel, VoiceIterator& voice);
    void FreeKey(EngineChannel& channel, int key);
    void FreeEmptyKeys(EngineChannel& channel);
    void FreeEndedVoices();
    void EndAllVoices();

    // EngineRouting.cpp
    void RouteAudio(EngineChannel& channel, unsigned samples);
    bool MixFxSend(FxSend& send, int side, AudioChannel& source, unsigned samples);

    // EngineNotes.cpp
    void ProcessEvents(EngineChannel& channel, unsigned samples);
    void ProcessNoteOn(EngineChannel& channel, EventIterator event);
    void ProcessNoteOff(EngineChannel& channel, EventIterator event);
    void TakeOverSoloKey(EngineChannel& channel, EventIterator noteOn);
    bool ReturnToHeldKey(EngineChannel& channel, EventIterator noteOff);
    void ReleaseKey(EngineChannel& channel, EventIterator noteOff);
    static bool ShouldReleaseVoice(const EngineChannel& channel, int key);
    void KillAllVoices(EngineChannel& channel, EventIterator event);
    static void ReleaseAllVoices(EngineChannel& channel, EventIterator event);

    // EngineLaunch.cpp
    void LaunchLayers(EngineChannel& channel, EventIterator event, Launch reason);
    VoiceIterator LaunchVoice(EngineChannel& channel, EventIterator event, int layer,
                              Launch reason);
    ::gig::DimensionRegion* ChooseDimensionRegion(const EngineChannel& channel,
                                                  ::gig::Region& region, const Event& event,
                                                  int layer, bool releaseTrigger);
    unsigned RandomZone(unsigned bits);
    void QueueTheft(EngineChannel& channel, EventIterator event, int layer);

    // EngineStealing.cpp
    int StealVoice(EngineChannel& channel, EventIterator event);
    static VoiceIterator NextVictim(EngineChannel& channel, TheftBookmark& bookmark);
    VoiceIterator NextVictimOfAnyChannel(const EngineChannel& requester);

    // EngineControllers.cpp
    static void ProcessPitchbend(EngineChannel& channel, EventIterator event);
    void ProcessControlChange(EngineChannel& channel, EventIterator event);
    void FireControllerTriggers(EngineChannel& channel, const ::gig::MidiRuleCtrlTrigger& rule,
                                const Event& event);
    void ApplyController(EngineChannel& channel, EventIterator event);
    void SwitchMode(EngineChannel& channel, bool& mode, bool on, EventIterator event);
    static void ProcessSustainPedal(EngineChannel& channel, const Event& event, bool down);
    static void ProcessSostenutoPedal(EngineChannel& channel, const Event& event, bool down);

    // EngineSysex.cpp
    void ImportEvents(unsigned samples);
    void DiscardSysex();
    void ProcessSysex(const Event& event);
    void ProcessPartParameter(std::span<const std::uint8_t> message, const MidiInputPort* port);
    void AdjustScale(std::span<const std::int8_t, midi::kPitchClassCount> cents);
    void ResetScaleTuning();

    // EngineSuspension.cpp
    void HandOver(std::atomic<::gig::Region*>& slot, ::gig::Region* region);
    bool RegionSuspended(const ::gig::Region* region) const;
    void ProcessSuspensionsChanges();
    void SuspendRegion(::gig::Region* region);
    void ProcessPendingStreamDeletions();
    void ResetSuspendedRegions();

    AudioOutputDevice* audio_device = nullptr;
    unsigned sample_rate = 0;
    unsigned max_samples_per_cycle = 0;
    int min_fade_out_samples = 0;

    /// The fragment is shorter than a killed voice's usual fade-out, which has to fit into it.
    bool fade_out_shortened = false;

    ConditionServer disabled;
    std::recursive_mutex pause_mutex;  ///< Held from `DisableAndLock` to `Enable`.
    int pause_depth = 0;

    std::vector<EngineChannel*> channels;  ///< In order of connection.

    std::optional<EventGenerator> event_generator;
    std::uint32_t frame_time = 0;  ///< Frames rendered so far; it wraps.

    /// Every event list of the engine, its channels and their keys draws from it.
    Pool<Event> event_pool{kEventPoolSize};
    RTList<Event> global_events{&event_pool};  ///< Notes made by an instrument's MIDI rules.
    RTList<Event> stolen_note_queue{&event_pool};

    EventQueue event_queue;  ///< One event for each message in `sysex_buffer`.
    RingBuffer<std::uint8_t> sysex_buffer{kSysexBufferSize, 0};
    std::array<std::int8_t, midi::kPitchClassCount> scale_tuning{};  ///< In cents.

    std::unique_ptr<Pool<Voice>> voice_pool;
    int voice_budget = 0;  ///< The launches and thefts that this fragment may still make.
    std::uint32_t random_seed = 0;
    TheftBookmark last_stolen;         ///< Within the channel whose events are being handled.
    TheftBookmark last_stolen_global;  ///< Within `last_stolen_channel`.
    EngineChannel* last_stolen_channel = nullptr;

    std::atomic<unsigned> voice_count = 0;
    std::atomic<unsigned> voice_count_max = 0;
    std::atomic<unsigned> max_voices;
    std::atomic<unsigned> max_disk_streams;

    /// Replaced only with the engine paused and `disk_thread_mutex` held, so either one keeps it
    /// alive.
    std::unique_ptr<DiskThread> disk_thread;
    std::mutex disk_thread_mutex;

    std::vector<::gig::Region*> suspended_regions;  ///< Never grows past its reserved size.
    std::mutex suspension_mutex;                    ///< One `Suspend` or `Resume` at a time.
    std::atomic<bool> suspension_ongoing = false;
    std::atomic<::gig::Region*> pending_suspension = nullptr;
    std::atomic<::gig::Region*> pending_resumption = nullptr;
    int pending_stream_deletions = 0;
};

}  // namespace Varnox::gig
