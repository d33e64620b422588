#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/Pool.h"
#include "common/Relaxed.h"
#include "common/ResourceManager.h"
#include "common/SynchronizedConfig.h"
#include "engines/EngineChannel.h"
#include "engines/InstrumentManager.h"
#include "engines/gig/EventQueue.h"
#include "engines/gig/KeyGroupOwners.h"
#include "engines/gig/Midi.h"
#include "engines/gig/MidiKey.h"

namespace Varnox {
class AudioChannel;
}

namespace Varnox::gig {

class Engine;

/// What the gig engine keeps for one sampler channel: its MIDI input, keys, controllers,
/// instrument, routing and FX sends.
///
/// Fields that are neither atomic nor said to be guarded belong to the audio thread; another
/// thread touches them only while it has the engine paused, or while there is no engine.
class EngineChannel final : public Varnox::EngineChannel,
                            public ResourceConsumer<::gig::Instrument> {
public:
    EngineChannel();
    ~EngineChannel() override;

    // One MIDI thread. Without a device, or with data that MIDI cannot carry, they do nothing.

    void SendNoteOn(std::uint8_t key, std::uint8_t velocity) override;
    void SendNoteOn(std::uint8_t key, std::uint8_t velocity, int fragmentPos) override;
    void SendNoteOff(std::uint8_t key, std::uint8_t velocity) override;
    void SendNoteOff(std::uint8_t key, std::uint8_t velocity, int fragmentPos) override;
    void SendPitchbend(int value) override;
    void SendPitchbend(int value, int fragmentPos) override;
    void SendControlChange(std::uint8_t controller, std::uint8_t value) override;
    void SendControlChange(std::uint8_t controller, std::uint8_t value, int fragmentPos) override;

    // Control threads. Connecting, disconnecting and resetting silence every channel of the engine.

    void Connect(AudioOutputDevice* device) override;
    void DisconnectAudioOutputDevice() override;
    void Reset() override;
    void SetOutputChannel(unsigned engineChannel, unsigned deviceChannel) override;
    void Connect(MidiInputPort* port, midi_chan_t channel) override;
    void DisconnectMidiInputPort() override;
    FxSend* AddFxSend(std::uint8_t controller, String name) override;
    void RemoveFxSend(FxSend* send) override;
    FxSend* GetFxSend(unsigned index) const override;
    unsigned GetFxSendCount() const override;
    AudioOutputDevice* GetAudioOutputDevice() const override;

    // Any thread.

    void Connect(VirtualMidiDevice* device) override;
    void Disconnect(VirtualMidiDevice* device) override;
    bool StatusChanged(bool changed) override;
    float Volume() const override;
    void Volume(float value) override;
    float Pan() const override;
    void Pan(float value) override;
    unsigned Channels() const override;
    int OutputChannel(unsigned engineChannel) const override;
    MidiInputPort* GetMidiInputPort() const override;
    midi_chan_t MidiChannel() const override;
    Varnox::Engine* GetEngine() const override;
    String EngineName() const override;

    // The instrument (EngineChannelInstrument.cpp).

    void PrepareLoadInstrument(const char* fileName, unsigned index) override;
    void LoadInstrument() override;
    String InstrumentFileName() const override;
    String InstrumentName() const override;
    int InstrumentIndex() const override;
    int InstrumentStatus() const override;
    void ResourceToBeUpdated(::gig::Instrument* resource, void*& updateArg) override;
    void ResourceUpdated(::gig::Instrument* oldResource, ::gig::Instrument* newResource,
                         void* updateArg) override;
    void OnResourceProgress(float progress) override;

private:
    friend class Engine;
    friend class InstrumentResourceManager;
    friend class Voice;

    using VirtualDevices = SynchronizedConfig<std::vector<VirtualMidiDevice*>>;

    /// Carries an instrument to the audio thread, and the news of what still sounds back.
    struct instrument_change_command_t {
        ::gig::Instrument* new_instrument = nullptr;
        mutable bool change = false;
        /// One entry for each voice that is no orphan. It has room for all of the engine's.
        mutable std::vector<::gig::DimensionRegion*> in_use;
    };
    using InstrumentChange = SynchronizedConfig<instrument_change_command_t>;

    // `instrument_status`; the values from 1 to 99 are a load's progress in percent.
    static constexpr int kStatusPrepared = 0;
    static constexpr int kStatusLoaded = 100;
    static constexpr int kStatusNone = -1;
    static constexpr int kStatusFileError = -2;
    static constexpr int kStatusManagerError = -3;
    static constexpr int kStatusUnknownError = -4;

    static constexpr unsigned kLeft = 0;
    static constexpr unsigned kRight = 1;
    static constexpr unsigned kSides = 2;
    static constexpr int kNoKey = -1;
    static constexpr int kNoOutput = -1;

    using FxBuffers = std::array<std::unique_ptr<AudioChannel>, kSides>;

    /// The keys in order of activation, each from its oldest voice on. `action` may free the voice.
    template <class Action>
    void ForEachVoice(Action action) {
        for (const unsigned key : active_keys.items()) {
            for (auto voice = keys[key].voices->first(); voice;) action(voice++);
        }
    }

    // EngineChannel.cpp
    void AttachToEngine(AudioOutputDevice* device);
    void DetachFromEngine();
    void ResetInternal();
    void ResetControllers();
    void ActivateKey(int number);
    int HighestPressedKey() const;
    void SetPanPosition(int position);

    // EngineChannelMidi.cpp
    void QueueNote(Event::type_t type, std::uint8_t key, std::uint8_t velocity, int fragmentPos);
    void QueuePitchbend(int value, int fragmentPos);
    void QueueControlChange(std::uint8_t controller, std::uint8_t value, int fragmentPos);
    void Queue(Event event);
    void ImportEvents(EventGenerator& clock, unsigned samples);
    void ImportVirtualDeviceEvents();
    /// False when the engine's pool has no room for it.
    bool TakeEvent(Event event);
    void ClearEventLists();

    // EngineChannelRouting.cpp
    void ChooseRenderBuffers(const AudioOutputDevice& device);
    static FxBuffers MakeFxBuffers(const AudioOutputDevice& device);
    void AnnounceFxSendCount();

    // EngineChannelInstrument.cpp

    /// Voices start and are freed only between these two, on the audio thread or with the engine
    /// paused. True if the cycle has adopted another instrument.
    bool BeginCycle();
    void EndCycle();
    /// With the manager lock held and the engine paused.
    void ReserveInUseList(int voices);
    void ReleaseInstrument();
    void HandBackInstrument();
    InstrumentManager::instrument_id_t PreparedInstrument() const;
    void SetStatus(int status);

    // With the manager lock held.
    void BorrowInstrument(InstrumentManager::instrument_id_t id);
    void Adopt(::gig::Instrument* newInstrument);
    /// Returns the command that was published until now, once the audio thread has left it.
    const instrument_change_command_t& ChangeInstrument(::gig::Instrument* newInstrument);

    // Wiring.

    /// Null without a device. Changed only with that engine paused.
    std::atomic<Engine*> engine = nullptr;
    std::size_t engine_index = 0;
    Relaxed<MidiInputPort*> midi_port = nullptr;
    Relaxed<midi_chan_t> midi_channel = midi_chan_all;
    std::atomic<bool> status_changed = false;

    // MIDI input.

    EventQueue event_queue;
    std::optional<RTList<Event>> events;  ///< Of the fragment; notes move on to their keys.
    std::uint32_t events_taken = 0;       ///< The last event's `sequence`. It may wrap.
    VirtualDevices virtual_devices;
    VirtualDevices::Reader virtual_devices_for_audio{virtual_devices};
    VirtualDevices::Reader virtual_devices_for_midi{virtual_devices};
    std::mutex virtual_devices_mutex;

    // Keys.

    std::array<midi_key_info_t, kMidiKeyCount> keys;
    Pool<unsigned> active_keys{kMidiKeyCount};  ///< In order of activation.
    KeyGroupOwners key_group_owner;
    float current_key_dimension = 0;  ///< The last key switch's place in its range, from 0 to 1.
    int solo_key = kNoKey;
    float portamento_pos = kNoKey;  ///< The key, with fraction, from which the next note glides.

    // Controllers.

    std::array<std::uint8_t, midi::kControllerCount> controller_values{};
    int pitch = 0;
    int transpose = 0;
    bool sustain_pedal = false;
    bool sostenuto_pedal = false;
    std::bitset<kMidiKeyCount> sostenuto_keys;  ///< Held when the sostenuto pedal went down.
    bool mono_mode = false;
    bool portamento_on = false;
    float portamento_time = 1;  ///< In seconds.
    double midi_volume = 1;
    Relaxed<double> volume = 1;
    Relaxed<float> pan_left = 1;
    Relaxed<float> pan_right = 1;
    Relaxed<int> last_pan = midi::kCentre;

    // Output.

    Relaxed<int> output_left = kNoOutput;
    Relaxed<int> output_right = kNoOutput;
    std::vector<std::unique_ptr<FxSend>> fx_sends;
    FxBuffers fx_buffers;  ///< With sends and a device.

    // Fixed at the start of each cycle, so that the whole cycle sees one state.

    bool muted = false;
    AudioChannel* render_left = nullptr;  ///< Where the voices mix into.
    AudioChannel* render_right = nullptr;

    // Counted anew in each cycle.

    int voices_this_cycle = 0;
    int streams_this_cycle = 0;

    // The instrument.

    ::gig::Instrument* instrument = nullptr;
    InstrumentChange instrument_change;  ///< Written under the manager lock.
    InstrumentChange::Reader instrument_change_reader{instrument_change};
    const instrument_change_command_t* cycle_command = nullptr;

    /// Loading, connecting, disconnecting and destruction take turns. Taken before the manager
    /// lock.
    Mutex load_mutex;
    /// Under `load_mutex`. Without it the manager does not know this channel, and never calls it.
    std::optional<InstrumentManager::instrument_id_t> borrowed_id;
    ::gig::Instrument* borrowed = nullptr;  ///< Under the manager lock; a reload replaces it.

    /// Guards the next three. It is held only to copy them, as a program change takes it too.
    mutable std::mutex name_mutex;
    String instrument_file;
    int instrument_index = -1;
    String instrument_name;
    std::atomic<int> instrument_status = kStatusNone;
};

}  // namespace Varnox::gig
