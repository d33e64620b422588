#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "common/ConditionServer.h"
#include "common/Pool.h"
#include "common/Relaxed.h"
#include "common/RingBuffer.h"
#include "engines/Engine.h"
#include "engines/common/EventGenerator.h"
#include "engines/gig/Curves.h"
#include "engines/gig/EventQueue.h"
#include "engines/gig/Midi.h"
#include "engines/gig/Voice.h"

namespace Varnox {
class AudioOutputDevice;
}  // namespace Varnox

namespace Varnox::gig {

class DiskThread;
class EngineChannel;
class InstrumentResourceManager;
struct midi_key_info_t;

/// Plays all the gig channels of one audio output device. It owns their voices, their events and
/// the disk thread, and lives from the first channel's connection to the last one's leaving.
///
/// Voices, keys and events belong to the audio thread. Another thread touches them only while it
/// has the engine paused (`Pause`, or `DisableAndLock` to `Enable`).
class Engine final : public Varnox::Engine {
public:
    static constexpr const char* kName = "GIG";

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
    void SendSysex(const void* data, unsigned size, MidiInputPort* port) override;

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

    int VoiceCount() const override { return voice_count; }
    int VoiceCountMax() const override { return voice_count_max; }
    int MaxVoices() const override { return max_voices; }
    bool DiskStreamSupported() const override { return true; }
    int DiskStreamCount() const override;
    int DiskStreamCountMax() const override;
    int MaxDiskStreams() const override { return max_disk_streams; }
    String DiskStreamBufferFillBytes() const override;
    String DiskStreamBufferFillPercentage() const override;
    String Description() const override;
    String Version() const override;
    String EngineName() const override { return kName; }
    InstrumentManager* GetInstrumentManager() override;

    /// The device's longest fragment. It is fixed before any channel knows the engine.
    unsigned MaxSamplesPerCycle() const { return max_samples_per_cycle; }

    /// Not the audio thread. Does the disk thread's work until none is left, for a caller that
    /// renders faster than real time and would otherwise outrun it.
    void CatchUpWithDisk();
    /// Not the audio thread. Holds the disk thread off while the lock lives, for a caller that
    /// plays what the voices have without it. The disk thread must stay in place meanwhile.
    std::unique_lock<std::mutex> HoldDiskThread();

private:
    friend class EngineChannel;
    friend class InstrumentResourceManager;
    friend class Voice;

    using EventIterator = RTList<Event>::Iterator;
    using VoiceIterator = RTList<Voice>::Iterator;
    using ScaleTuning = std::array<std::int8_t, midi::kPitchClassCount>;  ///< In cents.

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

    // Engine.cpp
    void Connect(AudioOutputDevice* device);
    void SetUpFadeOut();
    void ReplaceDiskThread(int streams);
    void InstallDiskThread(std::unique_ptr<DiskThread> thread);
    void BindVoices();
    void ResetInternal();

    // EngineRender.cpp
    void RenderCycle(unsigned samples);
    void BeginChannels();
    void RenderActiveVoices(EngineChannel& channel, unsigned samples);
    void HoldMutedVoice(EngineChannel& channel, VoiceIterator voice);
    void RenderStolenVoices(unsigned samples);
    void LaunchStolenNote(EngineChannel& channel, midi_key_info_t& key, Event& noteOn,
                          unsigned samples);
    bool AnyKilledVoiceFading();
    /// The key that a note waiting for its voice is played on.
    static midi_key_info_t& WaitingKey(const Event& noteOn);
    void CarryWaitingNotes();
    void DropWaitingNotes();
    void RenderVoice(EngineChannel& channel, VoiceIterator voice, unsigned samples);
    static void PostProcess(EngineChannel& channel);
    void ClearEventLists();
    void PublishCounts();
    void FreeVoice(EngineChannel& channel, VoiceIterator voice);
    static void FreeEmptyKeys(EngineChannel& channel);
    static void FreeKey(EngineChannel& channel, int number);
    void FreeEndedVoices();
    void EndAllVoices();

    // EngineRouting.cpp
    void RouteAudio(EngineChannel& channel, unsigned samples);
    void MixFxSends(EngineChannel& channel, unsigned samples);

    // EngineNotes.cpp
    void ProcessEvents(EngineChannel& channel, unsigned samples);
    void ProcessNoteOn(EngineChannel& channel, EventIterator event);
    static void TakeOverSoloKey(EngineChannel& channel, Event& noteOn);
    static VoiceIterator SoloLineVoice(EngineChannel& channel);
    static void FollowKeySwitch(EngineChannel& channel, int key);
    void ProcessNoteOff(EngineChannel& channel, EventIterator event);
    bool ReturnToHeldKey(EngineChannel& channel, Event& noteOff);
    void ReleaseKey(EngineChannel& channel, Event& noteOff);
    static bool ShouldReleaseVoice(const EngineChannel& channel, int key);
    void KillAllVoices(EngineChannel& channel, Event& event);
    static void ReleaseAllVoices(EngineChannel& channel, const Event& event);

    // EngineLaunch.cpp
    void LaunchLayers(EngineChannel& channel, Event& note, Launch reason);
    VoiceIterator LaunchVoice(EngineChannel& channel, Event& note, int layer, Launch reason);
    void CutOffKeyGroup(EngineChannel& channel, int keyGroup, Event& noteOn);
    ::gig::DimensionRegion* ChooseDimensionRegion(const EngineChannel& channel,
                                                  ::gig::Region& region, const Event& note,
                                                  int layer, bool releaseTrigger);
    std::uint32_t RandomBits(int count);
    bool QueueStolenNote(midi_key_info_t& key, const Event& noteOn, int layer);

    // EngineStealing.cpp
    int StealVoice(EngineChannel& channel, Event& noteOn);
    static VoiceIterator NextVictim(EngineChannel& channel, TheftBookmark& bookmark);
    VoiceIterator NextVictimOfAnyChannel(const EngineChannel& requester);
    void ClearTheftBookmarks();

    // EngineControllers.cpp
    static void ProcessPitchbend(EngineChannel& channel, const Event& event);
    void ProcessControlChange(EngineChannel& channel, Event& event);
    void ApplyMidiRules(EngineChannel& channel, const Event& event);
    void ApplyController(EngineChannel& channel, Event& event);
    static void ApplyDataEntry(EngineChannel& channel, const Event& event);
    static void MovePedal(EngineChannel& channel, int controller, bool down, const Event& event);
    static void ResetControllers(EngineChannel& channel, const Event& event);
    void SwitchMode(EngineChannel& channel, bool& mode, bool on, Event& event);
    static void FollowSustainPedal(EngineChannel& channel, const Event& event);
    static void FollowSostenutoPedal(EngineChannel& channel, const Event& event);

    // EngineSysex.cpp
    void ImportEvents(unsigned samples);
    void DiscardSysex();
    void ProcessSysex(const Event& event);
    void SelectInstrumentMap(const MidiInputPort* port, unsigned midiChannel, int map);
    void AdjustScale(const ScaleTuning& cents) { scale_tuning = cents; }
    void ResetScaleTuning() { scale_tuning.fill(0); }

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
    /// A fragment of this many frames or more has room for a killed voice's fade-out.
    int min_fade_out_samples = 0;

    ConditionServer disabled;
    std::recursive_mutex pause_mutex;  ///< Held from `DisableAndLock` to `Enable`.
    int pause_depth = 0;

    std::vector<EngineChannel*> channels;  ///< In order of connection.

    std::optional<EventGenerator> event_generator;
    std::uint32_t frame_time = 0;  ///< Frames rendered so far; it wraps.

    /// Every event list of the engine, its channels and their keys draws from it.
    Pool<Event> event_pool{kEventPoolSize};
    RTList<Event> global_events{&event_pool};  ///< Notes made by an instrument's MIDI rules.
    /// Notes that wait for the voice they stole, since an earlier fragment where need be.
    RTList<Event> stolen_note_queue{&event_pool};

    EventQueue event_queue;  ///< One event for each message in `sysex_buffer`.
    RingBuffer<std::uint8_t> sysex_buffer{kSysexBufferSize, 0};
    ScaleTuning scale_tuning{};

    std::unique_ptr<Pool<Voice>> voice_pool;
    int voice_budget = 0;  ///< The launches and thefts that this fragment may still make.
    std::uint32_t random_seed = 0;
    TheftBookmark last_stolen;         ///< Within the channel whose events are being handled.
    TheftBookmark last_stolen_global;  ///< Within `last_stolen_channel`.
    EngineChannel* last_stolen_channel = nullptr;

    Relaxed<int> voice_count = 0;
    Relaxed<int> voice_count_max = 0;
    Relaxed<int> max_voices;
    Relaxed<int> max_disk_streams;

    /// Replaced only with the engine paused and `disk_thread_mutex` held, so either one keeps it
    /// alive.
    std::unique_ptr<DiskThread> disk_thread;
    mutable std::mutex disk_thread_mutex;

    std::vector<::gig::Region*> suspended_regions;  ///< Never grows past its reserved size.
    std::mutex suspension_mutex;                    ///< One `Suspend` or `Resume` at a time.
    std::atomic<bool> suspension_ongoing = false;
    std::atomic<::gig::Region*> pending_suspension = nullptr;
    std::atomic<::gig::Region*> pending_resumption = nullptr;
    int pending_stream_deletions = 0;
};

}  // namespace Varnox::gig
