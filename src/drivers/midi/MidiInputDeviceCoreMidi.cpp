/*
 * Offers the sampler's ports to other programs as virtual CoreMIDI destinations. The constructor
 * opens a client and then acquires the ports, each of which creates its destination on that
 * client. From then on CoreMIDI calls ReadProc with the port as context, and ReadProc hands whole
 * messages to DispatchRaw. Ports have to go before their client, so the destructor and a failed
 * constructor both end in Close.
 */
#include "drivers/midi/MidiInputDeviceCoreMidi.h"

#include "common/Console.h"
#include "common/Immortal.h"
#include "common/global_private.h"
#include "drivers/PlatformString.h"
#include "drivers/midi/MidiInputDeviceFactory.h"

namespace Varnox {
namespace {

using CoreMidi = MidiInputDeviceCoreMidi;
using Port = CoreMidi::MidiInputPortCoreMidi;

const Immortal<MidiInputDeviceFactory::DriverRegistrator<CoreMidi, CoreMidi::ParameterActive,
                                                         CoreMidi::ParameterPorts>>
    registration;

}  // namespace

constinit std::atomic<int> Port::pPortID = 0;

// The new port is not in the device's map yet, so the count is its number: beside ports 0 and 1 it
// becomes 2.
Port::MidiInputPortCoreMidi(MidiInputDeviceCoreMidi* device)
    : MidiInputPort(device, static_cast<int>(device->PortCount())) {
    Parameters["CORE_MIDI_BINDINGS"] = std::make_unique<ParameterCoreMidiBindings>();

    // Last, because packets may arrive from here on.
    const PlatformString name("Varnox_in_" + ToString(pPortID.load()), kCFStringEncodingUTF8);
    MIDIDestinationCreate(device->hClient, name.Get(), ReadProc, this, &hDestination);
    // The handle starts as zero, and a zero after the call is taken as failure. Throwing here
    // leaves pPortID as it was, so the next attempt uses the same name.
    if (!hDestination) throw MidiInputException("Error creating CoreMidi virtual destination");
    ++pPortID;
}

Port::~MidiInputPortCoreMidi() {
    MIDIEndpointDispose(hDestination);
}

void Port::ReadProc(const MIDIPacketList* packets, void* port, void*) {
    const MIDIPacket* packet = packets->packet;
    // Packets vary in length, so the next one is found with MIDIPacketNext, not by indexing the
    // array.
    for (uint32_t i = 0; i < packets->numPackets; ++i, packet = MIDIPacketNext(packet)) {
        // DispatchRaw gets no length and reads up to data[2], so a cut-off message has to be
        // stopped here.
        if (StartsWithWholeMessage(packet->data, packet->length))
            static_cast<Port*>(port)->DispatchRaw(packet->data);
    }
}

MidiInputDeviceCoreMidi::MidiInputDeviceCoreMidi(DriverParameters parameters, Sampler* sampler)
    : MidiInputDevice(std::move(parameters), sampler) {
    const PlatformString name("Varnox", kCFStringEncodingUTF8);
    MIDIClientCreate(name.Get(), NotifyProc, nullptr, &hClient);
    if (!hClient) throw MidiInputException("Error opening CoreMidi client");
    // A constructor that throws never reaches its own destructor, so the client must be closed
    // here.
    try {
        AcquirePorts(Parameter<ParameterPorts>().ValueAsInt());
    } catch (...) {
        Close();
        throw;
    }
}

MidiInputDeviceCoreMidi::~MidiInputDeviceCoreMidi() {
    Close();
}

void MidiInputDeviceCoreMidi::Close() {
    // The ports' endpoints belong to the client, so they are disposed of first.
    Ports.clear();
    MIDIClientDispose(hClient);
}

std::unique_ptr<MidiInputPort> MidiInputDeviceCoreMidi::CreateMidiPort() {
    return std::make_unique<Port>(this);
}

void MidiInputDeviceCoreMidi::NotifyProc(const MIDINotification* notification, void*) {
    if (notification->messageID == kMIDIMsgSetupChanged) Print("kMIDIMsgSetupChanged\n");
}

}  // namespace Varnox
