/*
 * Grows and shrinks a MIDI input device's set of ports and tells the listeners about it. Setting
 * PORTS first checks that no sampler channel uses a port about to go, then AcquirePorts adds or
 * removes ports one at a time. Listeners hear of each port, and of the new count once the whole
 * change has succeeded.
 */
#include "drivers/midi/MidiInputDevice.h"

#include <iterator>

#include "common/global_private.h"

namespace Varnox {

void MidiInputDevice::ParameterActive::OnSetValue(bool active) {
    if (auto* device = AttachedDevice<MidiInputDevice>()) {
        active ? device->Listen() : device->StopListen();
    }
}

void MidiInputDevice::ParameterPorts::OnSetValue(int count) {
    if (auto* device = AttachedDevice<MidiInputDevice>()) {
        // Has to come first: it throws before any port is touched. With a sampler channel on port
        // 2, a count of 2 is refused and 3 is accepted.
        device->RequireUnusedFrom(count);
        device->AcquirePorts(count);
    }
}

MidiInputPort* MidiInputDevice::GetPort(unsigned portNumber) const {
    if (portNumber >= PortCount()) {
        throw MidiInputException("There is no port " + ToString(portNumber));
    }
    const auto found = Ports.find(static_cast<int>(portNumber));
    return found == Ports.end() ? nullptr : found->second.get();
}

void MidiInputDevice::RequireUnusedFrom(int firstPort) const {
    // Without a source of connections there is nothing to check, and any port may go.
    if (!portsInUse) return;
    for (const auto& [samplerChannel, port] : portsInUse()) {
        if (port < firstPort) continue;
        throw Exception("Sampler channel " + ToString(samplerChannel) +
                        " is still connected to MIDI port " + ToString(port));
    }
}

void MidiInputDevice::AcquirePorts(unsigned count) {
    const unsigned oldCount = PortCount();
    if (count == oldCount) return;
    try {
        for (unsigned added = oldCount; added < count; ++added) AddPort();
    } catch (...) {
        // PORTS keeps its old value, so the device has to keep its old ports.
        ShrinkTo(oldCount);
        throw;
    }
    // Does nothing after growing; it is the shrinking case that needs it.
    ShrinkTo(count);
    fireMidiPortCountChanged(static_cast<int>(PortCount()));
}

void MidiInputDevice::AddPort() {
    std::unique_ptr<MidiInputPort> port = CreateMidiPort();
    auto& stored = Ports[port->GetPortNumber()];
    stored = std::move(port);
    // Announced only once stored, so a listener can already find the port in the device.
    fireMidiPortAdded(stored.get());
}

void MidiInputDevice::ShrinkTo(unsigned count) {
    while (PortCount() > count) {
        const auto highest = std::prev(Ports.end());
        // Listeners are told while the port still exists, so they can let go of it before it is
        // destroyed.
        fireMidiPortToBeRemoved(highest->second.get());
        Ports.erase(highest);
    }
}

void MidiInputDevice::AddMidiPortCountListener(MidiPortCountListener* listener) {
    portCountListeners.AddListener(listener);
}

void MidiInputDevice::RemoveMidiPortCountListener(MidiPortCountListener* listener) {
    portCountListeners.RemoveListener(listener);
}

void MidiInputDevice::fireMidiPortCountChanged(int newCount) {
    portCountListeners.Notify(&MidiPortCountListener::MidiPortCountChanged, newCount);
}

void MidiInputDevice::fireMidiPortToBeRemoved(MidiInputPort* port) {
    portCountListeners.Notify(&MidiPortCountListener::MidiPortToBeRemoved, port);
}

void MidiInputDevice::fireMidiPortAdded(MidiInputPort* port) {
    portCountListeners.Notify(&MidiPortCountListener::MidiPortAdded, port);
}

}  // namespace Varnox
