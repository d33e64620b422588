#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "common/SynchronizedConfig.h"
#include "common/midi.h"
#include "drivers/RuntimeParameters.h"
#include "drivers/midi/MidiInputException.h"

namespace Varnox {

class Engine;
class EngineChannel;
class MidiInputDevice;
class VirtualMidiDevice;

/// One port of a MIDI input device: it hands the driver's events to the engine channels and the
/// virtual devices that are connected to it.
///
/// The Dispatch calls are for the driver's MIDI thread, one thread at a time. They drop an event
/// with a value out of range and, but for a program change, neither block nor allocate. All other
/// calls are for control threads; a change of connections waits for a running dispatch, so it must
/// never be made from inside one.
class MidiInputPort {
public:
    /// Channel pressure travels as this controller.
    static constexpr uint8_t kChannelPressureController = 128;

    class ParameterName : public DeviceRuntimeParameterString {
    public:
        /// Starts as "Port " and the port's number.
        explicit ParameterName(MidiInputPort* port);
        ParameterName(MidiInputPort* port, String name)
            : DeviceRuntimeParameterString(std::move(name)), pPort(port) {}
        String Description() const override { return "Name for this port"; }

    protected:
        MidiInputPort* const pPort;
    };

    /// For drivers.
    MidiInputPort(MidiInputDevice* device, int portNumber);
    /// Disconnects nothing: whoever made a connection ends it first.
    virtual ~MidiInputPort() = default;

    MidiInputDevice* GetDevice() const { return pDevice; }
    int GetPortNumber() const { return portNumber; }
    std::map<String, DeviceRuntimeParameter*> PortParameters() const {
        return BorrowParameters(Parameters);
    }

    /// Throws MidiInputException above midi_chan_all.
    static void CheckMidiChannel(midi_chan_t midiChannel);

    /// Moves the engine channel to that MIDI channel of this port and tells it so; it may call
    /// back. Throws as CheckMidiChannel() does.
    void Connect(EngineChannel* engineChannel, midi_chan_t midiChannel);
    /// When this returns, no event of this port is on its way into the engine channel.
    void Disconnect(EngineChannel* engineChannel);

    /// A virtual device hears the notes of every MIDI channel, once for each time it is connected.
    void Connect(VirtualMidiDevice* device);
    void Disconnect(VirtualMidiDevice* device);

    /// These engines get the system-exclusive messages of every port in the process.
    static void AddSysexListener(Engine* engine);
    /// Returns whether the engine was a listener.
    static bool RemoveSysexListener(Engine* engine);

    // With `fragmentPos` an event lands on that frame of the current audio fragment; without, it
    // is placed by the time of its arrival.
    void DispatchNoteOn(uint8_t key, uint8_t velocity, unsigned midiChannel,
                        optional<int32_t> fragmentPos = {});
    void DispatchNoteOff(uint8_t key, uint8_t velocity, unsigned midiChannel,
                         optional<int32_t> fragmentPos = {});
    void DispatchControlChange(uint8_t controller, uint8_t value, unsigned midiChannel,
                               optional<int32_t> fragmentPos = {});
    /// From -8192 to 8191.
    void DispatchPitchbend(int value, unsigned midiChannel, optional<int32_t> fragmentPos = {});
    /// Decodes one channel message that `StartsWithWholeMessage` has let through. There is no
    /// running status; polyphonic pressure and system messages are ignored.
    void DispatchRaw(const uint8_t* data, optional<int32_t> fragmentPos = {});

    void DispatchBankSelectMsb(uint8_t bankMsb, unsigned midiChannel);
    void DispatchBankSelectLsb(uint8_t bankLsb, unsigned midiChannel);
    /// Queues the load of each engine channel's mapped instrument. Not real-time safe.
    void DispatchProgramChange(uint8_t program, unsigned midiChannel);
    void DispatchSysex(const void* data, unsigned size);

protected:
    /// A driver may replace "NAME" and add parameters of its own.
    OwnedParameters<DeviceRuntimeParameter> Parameters;

private:
    using ChannelMap = std::array<std::set<EngineChannel*>, midi_chan_all + 1>;
    using DeviceList = std::vector<VirtualMidiDevice*>;
    using EngineSet = std::set<Engine*>;

    bool IsConnected(EngineChannel* engineChannel, midi_chan_t midiChannel);
    /// Returns whether the engine channel was in one of the sets.
    bool Remove(EngineChannel* engineChannel);

    bool HasSamplerFor(const char* event) const;
    template <class Action>
    void ForEachEngineChannel(unsigned midiChannel, Action action);
    template <class Action>
    void ForEachVirtualDevice(Action action);

    MidiInputDevice* const pDevice;
    const int portNumber;

    std::mutex MidiChannelMapMutex;
    SynchronizedConfig<ChannelMap> MidiChannelMap;
    SynchronizedConfig<ChannelMap>::Reader MidiChannelMapReader{MidiChannelMap};

    std::mutex virtualMidiDevicesMutex;
    SynchronizedConfig<DeviceList> virtualMidiDevices;
    SynchronizedConfig<DeviceList>::Reader virtualMidiDevicesReader{virtualMidiDevices};

    SynchronizedConfig<EngineSet>::Reader SysexListenersReader;
};

}  // namespace Varnox
