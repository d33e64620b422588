#pragma once

#include <CoreMIDI/CoreMIDI.h>

#include <atomic>

#include "drivers/midi/MidiInputDevice.h"

namespace Varnox {

/// One CoreMIDI client, whose ports other programs see as MIDI destinations. A port receives for as
/// long as it exists, whatever ACTIVE says.
class MidiInputDeviceCoreMidi : public MidiInputDevice {
public:
    /// Ports count from 0 in each device. Their destinations are named "Varnox_in_" and a number
    /// that the process never uses twice.
    class MidiInputPortCoreMidi : public MidiInputPort {
    public:
        /// Only stored: it connects nothing.
        class ParameterCoreMidiBindings : public DeviceRuntimeParameterStrings {
        public:
            ParameterCoreMidiBindings() : DeviceRuntimeParameterStrings(std::vector<String>()) {}
            String Description() const override { return "Bindings to other CoreMidi clients"; }
        };

        /// Throws MidiInputException when the destination cannot be made.
        explicit MidiInputPortCoreMidi(MidiInputDeviceCoreMidi* device);
        /// Waits for a packet list that is being read.
        ~MidiInputPortCoreMidi() override;

        /// CoreMIDI's thread. Dispatches the first message of each packet.
        static void ReadProc(const MIDIPacketList* packets, void* port, void*);

    private:
        static std::atomic<int> pPortID;

        MIDIEndpointRef hDestination{};
    };

    static String Name() { return "COREMIDI"; }
    static String Description() { return "Apple CoreMidi"; }
    static String Version() { return "1.11"; }

    static void NotifyProc(const MIDINotification* notification, void*);

    /// Throws MidiInputException when the client or one of the ports cannot be made.
    MidiInputDeviceCoreMidi(DriverParameters parameters, Sampler* sampler);
    ~MidiInputDeviceCoreMidi() override;

    void Listen() override {}
    void StopListen() override {}
    String Driver() const override { return Name(); }

protected:
    std::unique_ptr<MidiInputPort> CreateMidiPort() override;

private:
    void Close();

    MIDIClientRef hClient{};
};

}  // namespace Varnox
