// Who is connected to a port. What reaches them is in MidiInputPortDispatch.cpp.

#include "drivers/midi/MidiInputPort.h"

#include <algorithm>

#include "common/Immortal.h"
#include "common/global_private.h"
#include "engines/EngineChannel.h"

namespace Varnox {
namespace {

// Shared by the ports of the process, each of which reads `engines` through a reader of its own.
// The mutex only keeps writers apart; a dispatch never takes it.
struct SysexListenerSet {
    /// Engines come and go on the server's, the host's and the loader's threads.
    std::mutex writerMutex;
    SynchronizedConfig<std::set<Engine*>> engines;
};

SysexListenerSet& SysexListeners() {
    static Immortal<SysexListenerSet> listeners;
    return *listeners;
}

}  // namespace

MidiInputPort::ParameterName::ParameterName(MidiInputPort* port)
    : ParameterName(port, "Port " + ToString(port->GetPortNumber())) {}

MidiInputPort::MidiInputPort(MidiInputDevice* device, int portNumber)
    : pDevice(device), portNumber(portNumber), SysexListenersReader(SysexListeners().engines) {
    Parameters["NAME"] = std::make_unique<ParameterName>(this);
}

void MidiInputPort::CheckMidiChannel(midi_chan_t midiChannel) {
    // midi_chan_all itself passes, since ChannelMap has midi_chan_all + 1 slots and that is the
    // last one.
    if (midiChannel > midi_chan_all) throw MidiInputException("MIDI channel index out of bounds");
}

void MidiInputPort::Connect(EngineChannel* engineChannel, midi_chan_t midiChannel) {
    CheckMidiChannel(midiChannel);
    // This also ends the hand-shake when the engine channel calls back.
    if (IsConnected(engineChannel, midiChannel)) return;

    // An engine channel sits in at most one set of this port, so it leaves the old set before it
    // enters the new one. In between it receives nothing from here.
    Disconnect(engineChannel);
    {
        // The lock ends with this block. The engine channel may call back into Connect, whose
        // IsConnected takes the same mutex, and the mutex is not recursive.
        const std::lock_guard lock(MidiChannelMapMutex);
        MidiChannelMap.Update([&](ChannelMap& map) { map[midiChannel].insert(engineChannel); });
    }
    engineChannel->Connect(this, midiChannel);
    engineChannel->StatusChanged(true);
}

void MidiInputPort::Disconnect(EngineChannel* engineChannel) {
    if (!engineChannel) return;
    // Only a channel that was really connected is told. Should it call back here, Remove finds
    // nothing and the recursion ends.
    if (Remove(engineChannel)) engineChannel->DisconnectMidiInputPort();
    engineChannel->StatusChanged(true);
}

bool MidiInputPort::IsConnected(EngineChannel* engineChannel, midi_chan_t midiChannel) {
    const std::lock_guard lock(MidiChannelMapMutex);
    // Between changes both copies of the map hold the same, so the writers' copy can answer
    // without touching the one that dispatches read.
    return MidiChannelMap.GetConfigForUpdate()[midiChannel].contains(engineChannel);
}

bool MidiInputPort::Remove(EngineChannel* engineChannel) {
    // Stops at the first set that held the channel, which is enough because Connect never leaves
    // it in two.
    const auto eraseFrom = [engineChannel](ChannelMap& map) {
        return std::ranges::any_of(map, [&](auto& set) { return set.erase(engineChannel) > 0; });
    };
    const std::lock_guard lock(MidiChannelMapMutex);
    // A channel that is not in the first copy ends the expression, so nothing is switched and no
    // dispatch is waited for. Otherwise the switch puts the shortened copy into use, and the
    // second erase brings the retired copy level with it.
    return eraseFrom(MidiChannelMap.GetConfigForUpdate()) &&
           eraseFrom(MidiChannelMap.SwitchConfig());
}

void MidiInputPort::Connect(VirtualMidiDevice* device) {
    const std::lock_guard lock(virtualMidiDevicesMutex);
    virtualMidiDevices.Update([device](DeviceList& devices) { devices.push_back(device); });
}

void MidiInputPort::Disconnect(VirtualMidiDevice* device) {
    const std::lock_guard lock(virtualMidiDevicesMutex);
    virtualMidiDevices.Update([device](DeviceList& devices) {
        const auto first = std::ranges::find(devices, device);
        // Only one connection ends: a device that was connected twice still hears each note once.
        if (first != devices.end()) devices.erase(first);
    });
}

void MidiInputPort::AddSysexListener(Engine* engine) {
    auto& [writerMutex, engines] = SysexListeners();
    const std::lock_guard lock(writerMutex);
    // An engine that already listens changes nothing and causes no switch. A new one goes into
    // both copies, or it would vanish at the next switch.
    if (engines.GetConfigForUpdate().insert(engine).second) engines.SwitchConfig().insert(engine);
}

bool MidiInputPort::RemoveSysexListener(Engine* engine) {
    auto& [writerMutex, engines] = SysexListeners();
    const std::lock_guard lock(writerMutex);
    // As in Remove, an unknown engine yields false before any switch.
    return engines.GetConfigForUpdate().erase(engine) && engines.SwitchConfig().erase(engine);
}

}  // namespace Varnox
