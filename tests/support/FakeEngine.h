/*
 * Models a sampler engine whose output, load progress and received events a test can predict and
 * inspect. One engine serves the channels connected to the same audio device, and a cycle reads
 * those channels under the engine's mutex. Values that setters change without that mutex are
 * atomic, while the list of sends changes only under it. Instruments are no more than a file name
 * and an index: a channel first prepares one and then loads it through the manager that all
 * engines share. Journals record what arrived, in text that tests compare.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "FxSend.h"
#include "engines/Engine.h"
#include "engines/EngineChannel.h"
#include "engines/InstrumentManager.h"
#include "support/Journal.h"

namespace Varnox::test {

/// Registers the engine type "FAKE", also known as "FakeEngine". An engine channel of it puts out a
/// constant: its volume times the number of its held notes.
void RegisterFakeEngine();

/// The fake type's store. It reads no files; a load of "missing" throws an Exception.
class FakeInstrumentManager : public InstrumentManager {
public:
    // One manager for all engines and channels, so its journal, modes and hold carry over from one
    // test to the next within a process.
    static FakeInstrumentManager& Instance();

    /// Between these two, a load or mode change that has begun does not end.
    void HoldLoads();
    // Wakes every load and mode change that waits. A hold that is not released keeps them blocked
    // for good.
    void ReleaseLoads();
    /// Waits until the journal has this line.
    [[nodiscard]] bool WaitFor(const String& line) const;

    /// "loading FILE INDEX", "loaded FILE INDEX", "mode FILE INDEX MODE" and "channel deleted".
    Journal journal;

    // Blocks while loads are held, so it must not run on the thread that is to release them.
    void Load(const instrument_id_t& id);

    std::vector<instrument_id_t> Instruments() override { return {}; }
    // Returns ON_DEMAND for an instrument without a mode of its own. It does not wait for a hold,
    // so a test can see the old mode while a change is pending.
    mode_t GetMode(const instrument_id_t& id) override;
    void SetMode(const instrument_id_t& id, mode_t mode) override;
    String GetInstrumentName(const instrument_id_t& id) override { return id.FileName; }
    String GetInstrumentDataStructureName(const instrument_id_t&) override { return "fake"; }
    String GetInstrumentDataStructureVersion(const instrument_id_t&) override { return "1"; }
    void LaunchInstrumentEditor(const instrument_id_t&) override {}
    // Any file seems to hold a single instrument, with index 0.
    std::vector<instrument_id_t> GetInstrumentFileContent(const String& file) override {
        return {{file, 0}};
    }
    instrument_info_t GetInstrumentInfo(const instrument_id_t&) override { return {}; }

private:
    // Takes the mutex itself, so the caller must not have it.
    void WaitWhileHeld();

    // Guards held and modes.
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::map<instrument_id_t, mode_t> modes;
};

// The engine keeps pointers to its channels and the channels point back, so one of the two types
// has to be announced first.
class FakeEngineChannel;

// Lives as long as a channel is connected: channels create it, enter themselves in its set and
// destroy it when the set becomes empty.
class FakeEngine : public Engine {
public:
    ~FakeEngine() override;

    /// "sysex BYTES".
    Journal journal;
    /// What RenderAudio() returns.
    int renderResult = 0;
    // Goes up at the end of a cycle, after the channels have added their samples; a test can watch
    // it from another thread.
    std::atomic<int> cycles = 0;
    // Sum of the held notes of the connected channels, kept by FakeEngineChannel::CountNotes().
    std::atomic<int> voices = 0;
    // Public, so that a test can set what DiskStreamCount() returns.
    std::atomic<int> streams = 0;

    int RenderAudio(unsigned samples) override;
    void SendSysex(const void* data, unsigned size, MidiInputPort* sender) override;
    void Reset() override {}
    void Enable() override {}
    void Disable() override {}
    int VoiceCount() const override { return voices; }
    int VoiceCountMax() const override { return 0; }
    int MaxVoices() const override { return maxVoices; }
    void SetMaxVoices(int count) override { maxVoices = count; }
    bool DiskStreamSupported() const override { return true; }
    int DiskStreamCount() const override { return streams; }
    int DiskStreamCountMax() const override { return 0; }
    int MaxDiskStreams() const override { return maxStreams; }
    void SetMaxDiskStreams(int count) override { maxStreams = count; }
    String DiskStreamBufferFillBytes() const override { return "[1]512"; }
    String DiskStreamBufferFillPercentage() const override { return "[1]50%"; }
    String Description() const override { return "Fake engine"; }
    String Version() const override { return "1.0"; }
    String EngineName() const override { return "FAKE"; }
    InstrumentManager* GetInstrumentManager() override;

private:
    // Channels set the device, lock the mutex and edit the set themselves.
    friend class FakeEngineChannel;

    int maxVoices = 0;
    int maxStreams = 0;
    // Set by the channel that creates the engine. Later channels compare it with their own device
    // to find the engine they share.
    AudioOutputDevice* device = nullptr;
    std::mutex mutex;  ///< Held for a cycle, and to change the channels or their sends.
    std::set<FakeEngineChannel*> channels;
};

// Receives MIDI and holds the settings of one part. Notes count only while it is connected to an
// audio device, but the events are journalled either way.
class FakeEngineChannel : public EngineChannel {
public:
    ~FakeEngineChannel() override;

    static FakeEngineChannel& Of(EngineChannel* channel) {
        return dynamic_cast<FakeEngineChannel&>(*channel);
    }

    /// "on KEY VELOCITY", "off KEY VELOCITY", "bend VALUE" and "cc CONTROLLER VALUE", followed by
    /// "at FRAME" if the event had a position.
    Journal midi;

    void SendNoteOn(uint8_t key, uint8_t velocity) override;
    void SendNoteOn(uint8_t key, uint8_t velocity, int fragmentPos) override;
    void SendNoteOff(uint8_t key, uint8_t velocity) override;
    void SendNoteOff(uint8_t key, uint8_t velocity, int fragmentPos) override;
    void SendPitchbend(int value) override;
    void SendPitchbend(int value, int fragmentPos) override;
    void SendControlChange(uint8_t controller, uint8_t value) override;
    void SendControlChange(uint8_t controller, uint8_t value, int fragmentPos) override;

    // Only notes the choice and sets the status to 0. LoadInstrument() does the work, possibly on
    // another thread.
    void PrepareLoadInstrument(const char* fileName, unsigned instrumentIndex) override;
    void LoadInstrument() override;
    String InstrumentFileName() const override { return Prepared().FileName; }
    String InstrumentName() const override { return Prepared().FileName; }
    int InstrumentIndex() const override { return static_cast<int>(Prepared().Index); }
    int InstrumentStatus() const override { return status; }

    // Releases all held notes at once: with 3 held it passes -3, which also takes 3 from the
    // engine's voices.
    void Reset() override { CountNotes(-heldNotes); }
    // Stores the new flag and returns the old one in one step, so a change that another thread
    // reports in between is not lost.
    bool StatusChanged(bool newStatus) override { return statusChanged.exchange(newStatus); }
    float Volume() const override { return volume; }
    void Volume(float value) override { volume = value; }
    float Pan() const override { return pan; }
    void Pan(float value) override { pan = value; }
    unsigned Channels() const override { return 2; }

    void Connect(AudioOutputDevice* device) override;
    void DisconnectAudioOutputDevice() override;
    AudioOutputDevice* GetAudioOutputDevice() const override;
    Engine* GetEngine() const override { return engine; }
    String EngineName() const override { return "FAKE"; }
    // Throws for an output other than 0 and 1. The device channel is not checked here; a cycle
    // skips it if the device returns null for it.
    void SetOutputChannel(unsigned output, unsigned deviceChannel) override;
    int OutputChannel(unsigned output) const override { return outputs[output]; }

    FxSend* AddFxSend(uint8_t midiController, String name) override;
    void RemoveFxSend(FxSend* send) override;
    // Returns null for an index past the end. The channel keeps ownership of the send.
    FxSend* GetFxSend(unsigned index) const override;
    unsigned GetFxSendCount() const override { return sends.size(); }

    void Connect(MidiInputPort* newPort, midi_chan_t channel) override;
    void DisconnectMidiInputPort() override;
    MidiInputPort* GetMidiInputPort() const override { return port; }
    midi_chan_t MidiChannel() const override { return midiChannel; }
    void Connect(VirtualMidiDevice*) override {}
    void Disconnect(VirtualMidiDevice*) override {}

private:
    // Lets RenderAudio() call Render(), which relies on the engine's mutex being held.
    friend class FakeEngine;

    InstrumentManager::instrument_id_t Prepared() const;
    void CountNotes(int change);
    void Render(AudioOutputDevice& device, unsigned samples);
    // Keeps cycles out for as long as the returned lock lives. It must not be called twice in one
    // scope, as the mutex is not recursive.
    std::unique_lock<std::mutex> PauseEngine();
    void ReportSendCount();

    /// Not atomic, like a careless engine's: MIDI must not arrive while it changes.
    FakeEngine* engine = nullptr;
    MidiInputPort* port = nullptr;
    midi_chan_t midiChannel = midi_chan_all;
    // Changed only under PauseEngine(), because a cycle runs over it.
    std::vector<std::unique_ptr<FxSend>> sends;
    // Device channel for the left and right output. It is atomic because SetOutputChannel() takes
    // no lock while a cycle may be reading.
    std::atomic<int> outputs[2] = {0, 1};
    // Never below 0. It may only change through CountNotes(), or the engine's voices no longer
    // match.
    std::atomic<int> heldNotes = 0;
    std::atomic<float> volume = 1;
    std::atomic<float> pan = 0;
    std::atomic<bool> statusChanged = false;

    // -1 before anything is prepared, 0 from then until the load succeeds, 100 afterwards.
    std::atomic<int> status = -1;
    // Guards prepared, whose file name could otherwise be read while another thread replaces it.
    // It is mutable because the const getters lock it too.
    mutable std::mutex preparedMutex;
    InstrumentManager::instrument_id_t prepared;
};

}  // namespace Varnox::test
