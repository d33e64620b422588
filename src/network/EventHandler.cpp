/*
 * Turns changes in the sampler into notifications for clients. Many arrive as listener callbacks
 * and go straight to the notifier; channel status, effect send settings and MIDI notes are instead
 * found by Poll. To see notes, the handler connects a monitor of its own to engine channels and
 * MIDI ports, and keeps the two collections in step as engines, devices and ports come and go.
 * AddListeners and RemoveListeners bracket all of this.
 */
#include "network/EventHandler.h"

#include <algorithm>
#include <utility>

#include "ControlLock.h"
#include "FxSend.h"
#include "Sampler.h"
#include "drivers/midi/MidiInputDevice.h"
#include "drivers/midi/MidiInputPort.h"
#include "drivers/midi/MidiInstrumentMapper.h"
#include "drivers/midi/VirtualMidiDevice.h"
#include "network/DeviceIndex.h"
#include "network/Notifier.h"
#include "network/Solo.h"

namespace Varnox {

namespace {

/// One notification for each key that has moved since the last look, led by `source`.
template <class... Source>
void ReportNotes(Notifier& notifier, VirtualMidiDevice& monitor, VXCPEvent::event_t type,
                 Source... source) {
    // Spares a quiet monitor the walk through all its keys.
    if (!monitor.NotesChanged()) return;
    for (uint8_t key = 0; key < kMidiKeyCount; ++key) {
        if (!monitor.NoteChanged(key)) continue;
        // Only the state at this moment is told: a key struck and released between two looks gives
        // a single NOTE_OFF. Key 60 held at velocity 100 on channel 2 is sent as 2, NOTE_ON, 60,
        // 100.
        if (monitor.NoteIsActive(key)) {
            notifier.SendVXCPNotify(type, source..., "NOTE_ON", key, monitor.NoteOnVelocity(key));
        } else {
            notifier.SendVXCPNotify(type, source..., "NOTE_OFF", key, monitor.NoteOffVelocity(key));
        }
    }
}

}  // namespace

EventHandler::EventHandler(Sampler& sampler, Notifier& notifier)
    : sampler(sampler), notifier(notifier) {}

EventHandler::~EventHandler() {
    RemoveListeners();
}

void EventHandler::AddListeners() {
    const ControlLock lock;
    // The flag is tested and set under the lock, so a repeated call cannot register the handler
    // twice.
    if (std::exchange(listening, true)) return;
    sampler.AddChannelCountListener(this);
    sampler.AddAudioDeviceCountListener(this);
    sampler.AddMidiDeviceCountListener(this);
    sampler.AddVoiceCountListener(this);
    sampler.AddStreamCountListener(this);
    sampler.AddBufferFillListener(this);
    sampler.AddTotalStreamCountListener(this);
    sampler.AddTotalVoiceCountListener(this);
    sampler.AddFxSendCountListener(this);
    MidiInstrumentMapper::AddMidiInstrumentCountListener(this);
    MidiInstrumentMapper::AddMidiInstrumentInfoListener(this);
    MidiInstrumentMapper::AddMidiInstrumentMapCountListener(this);
    MidiInstrumentMapper::AddMidiInstrumentMapInfoListener(this);
    // Tells the sampler whether any client wants one of the five statistics. The callback captures
    // this handler, so it must be cleared before the handler is gone.
    sampler.SetStatisticsSubscribedCallback([this] {
        return notifier.EventSubscribers({VXCPEvent::VOICE_COUNT, VXCPEvent::STREAM_COUNT,
                                          VXCPEvent::BUFFER_FILL, VXCPEvent::TOTAL_STREAM_COUNT,
                                          VXCPEvent::TOTAL_VOICE_COUNT}) > 0;
    });
}

void EventHandler::RemoveListeners() {
    const ControlLock lock;
    // Makes a second call do nothing, which the destructor relies on when the listeners have been
    // removed earlier.
    if (!std::exchange(listening, false)) return;
    sampler.RemoveChannelCountListener(this);
    sampler.RemoveAudioDeviceCountListener(this);
    sampler.RemoveMidiDeviceCountListener(this);
    sampler.RemoveVoiceCountListener(this);
    sampler.RemoveStreamCountListener(this);
    sampler.RemoveBufferFillListener(this);
    sampler.RemoveTotalStreamCountListener(this);
    sampler.RemoveTotalVoiceCountListener(this);
    sampler.RemoveFxSendCountListener(this);
    MidiInstrumentMapper::RemoveMidiInstrumentCountListener(this);
    MidiInstrumentMapper::RemoveMidiInstrumentInfoListener(this);
    MidiInstrumentMapper::RemoveMidiInstrumentMapCountListener(this);
    MidiInstrumentMapper::RemoveMidiInstrumentMapInfoListener(this);
    sampler.SetStatisticsSubscribedCallback(nullptr);
    // The sampler no longer reports removals to this handler, so the monitors of the channels and
    // devices that remain are disconnected here by the same callbacks. Otherwise the engines and
    // ports would keep pointers to monitors that die with the handler.
    for (const auto& [index, channel] : sampler.GetSamplerChannels()) ChannelToBeRemoved(channel);
    for (const auto& [index, device] : sampler.GetMidiInputDevices())
        MidiDeviceToBeDestroyed(device);
}

// Polling

void EventHandler::Poll() {
    // The callbacks that add and drop monitors do not lock for themselves. They have to run under
    // this same lock, or the collections would change during the walk and the raw channel and port
    // pointers in them could go stale.
    const ControlLock lock;
    for (const auto& [index, entry] : channelMidiMonitors)
        PollEngineChannel(index, *entry.engineChannel);
    for (const auto& [index, entry] : channelMidiMonitors) {
        ReportNotes(notifier, *entry.monitor, VXCPEvent::CHANNEL_MIDI, index);
    }
    for (const auto& [port, monitor, deviceId] : portMidiMonitors) {
        ReportNotes(notifier, *monitor, VXCPEvent::DEVICE_MIDI, deviceId, port->GetPortNumber());
    }
}

void EventHandler::PollEngineChannel(int index, EngineChannel& channel) {
    if (channel.StatusChanged(false)) notifier.SendVXCPNotify(VXCPEvent::CHANNEL_INFO, index);
    for (unsigned i = 0; i < channel.GetFxSendCount(); ++i) {
        FxSend* send = channel.GetFxSend(i);
        if (!send->IsInfoChanged()) continue;
        // Cleared first: a change that comes after the client has been told must raise it anew.
        send->SetInfoChanged(false);
        notifier.SendVXCPNotify(VXCPEvent::FX_SEND_INFO, index, send->Id());
    }
}

// Channels and their monitors

VirtualMidiDevice* EventHandler::ChannelMonitor(int channel) const {
    const auto found = channelMidiMonitors.find(channel);
    // Null for a channel that has no engine. The monitor still belongs to the handler and ends
    // when the engine changes or the channel is removed.
    return found == channelMidiMonitors.end() ? nullptr : found->second.monitor.get();
}

void EventHandler::ChannelAdded(SamplerChannel* channel) {
    channel->AddEngineChangeListener(this);
}

void EventHandler::ChannelToBeRemoved(SamplerChannel* channel) {
    // Removing a channel takes its engine along, so the monitor is dropped in the same way as for
    // an engine change. This needs the channel to have its index and engine still.
    EngineToBeChanged(channel->Index());
    channel->RemoveEngineChangeListener(this);
}

void EventHandler::ChannelCountChanged(int count) {
    // Comes before the notification, so that a client which reacts by asking for the channels
    // finds the solo already ended.
    EndSoloIfGone();
    notifier.SendVXCPNotify(VXCPEvent::CHANNEL_COUNT, count);
}

void EventHandler::EngineToBeChanged(int channel) {
    // Extracting takes the entry out of the map but keeps the monitor alive until it has been
    // disconnected; it is destroyed with the node. Without an entry, as for a channel that had no
    // engine, nothing happens.
    if (const auto node = channelMidiMonitors.extract(channel)) {
        node.mapped().engineChannel->Disconnect(node.mapped().monitor.get());
    }
}

void EventHandler::EngineChanged(int channel) {
    // The engine that was replaced may have been the last solo one, so this runs even if the
    // channel now has no engine.
    EndSoloIfGone();
    EngineChannel* engineChannel = sampler.GetSamplerChannel(channel)->GetEngineChannel();
    if (!engineChannel) return;
    // If the channel still has an entry, that one is kept and the new monitor is discarded; only a
    // monitor that has really been added is connected.
    const auto [entry, added] = channelMidiMonitors.try_emplace(
        channel, midi_listener_entry{engineChannel, std::make_unique<VirtualMidiDevice>()});
    if (added) engineChannel->Connect(entry->second.monitor.get());
}

// Here rather than in the commands, because a plug-in instance that closes also takes its channels.
void EventHandler::EndSoloIfGone() {
    // Also reached when no channel has been solo at all, because every change of channel count or
    // engine leads here.
    if (!HasSoloChannel(sampler)) UnmuteChannels(sampler);
}

// Ports and their monitors

void EventHandler::MidiDeviceCreated(MidiInputDevice* device) {
    device->AddMidiPortCountListener(this);
    // Ports that the device already has are taken over by hand; the listener is there for those
    // that come later.
    for (unsigned i = 0; i < device->PortCount(); ++i) MidiPortAdded(device->GetPort(i));
}

void EventHandler::MidiDeviceToBeDestroyed(MidiInputDevice* device) {
    device->RemoveMidiPortCountListener(this);
    // Mirrors MidiDeviceCreated: with the listener gone, each remaining port is released by hand
    // while the device still exists.
    for (unsigned i = 0; i < device->PortCount(); ++i) MidiPortToBeRemoved(device->GetPort(i));
}

void EventHandler::MidiPortAdded(MidiInputPort* port) {
    if (!port) return;
    const int deviceId = DeviceIndex(sampler.GetMidiInputDevices(), port->GetDevice());
    // A device outside the sampler's map has no number that a client could know, so its ports get
    // no monitor. The number is stored with the entry, which saves Poll the search.
    if (deviceId < 0) return;
    portMidiMonitors.push_back({port, std::make_unique<VirtualMidiDevice>(), deviceId});
    // The port keeps a plain pointer. It stays valid when the vector grows, because the monitor
    // itself is on the heap and only its owner moves.
    port->Connect(portMidiMonitors.back().monitor.get());
}

void EventHandler::MidiPortToBeRemoved(MidiInputPort* port) {
    const auto entry = std::ranges::find(portMidiMonitors, port, &device_midi_listener_entry::port);
    // A port that was never given a monitor is simply passed over, so callers need not check.
    if (entry == portMidiMonitors.end()) return;
    // Must precede the erase, which destroys the monitor.
    port->Disconnect(entry->monitor.get());
    portMidiMonitors.erase(entry);
}

// Changes that are only passed on

void EventHandler::AudioDeviceCountChanged(int count) {
    notifier.SendVXCPNotify(VXCPEvent::AUDIO_OUTPUT_DEVICE_COUNT, count);
}

void EventHandler::MidiDeviceCountChanged(int count) {
    notifier.SendVXCPNotify(VXCPEvent::MIDI_INPUT_DEVICE_COUNT, count);
}

void EventHandler::MidiInstrumentCountChanged(int map, int count) {
    notifier.SendVXCPNotify(VXCPEvent::MIDI_INSTRUMENT_COUNT, map, count);
}

// The arguments run from the widest to the narrowest: program 5 in bank 1 of map 0 goes out as 0,
// 1, 5.
void EventHandler::MidiInstrumentInfoChanged(int map, int bank, int program) {
    notifier.SendVXCPNotify(VXCPEvent::MIDI_INSTRUMENT_INFO, map, bank, program);
}

void EventHandler::MidiInstrumentMapCountChanged(int count) {
    notifier.SendVXCPNotify(VXCPEvent::MIDI_INSTRUMENT_MAP_COUNT, count);
}

void EventHandler::MidiInstrumentMapInfoChanged(int map) {
    notifier.SendVXCPNotify(VXCPEvent::MIDI_INSTRUMENT_MAP_INFO, map);
}

void EventHandler::FxSendCountChanged(int channel, int count) {
    notifier.SendVXCPNotify(VXCPEvent::FX_SEND_COUNT, channel, count);
}

// This and the callbacks below carry the five statistics whose subscribers are counted in
// AddListeners. A further statistic has to join that list too, or its subscribers alone would not
// count.
void EventHandler::VoiceCountChanged(int channel, int count) {
    notifier.SendVXCPNotify(VXCPEvent::VOICE_COUNT, channel, count);
}

void EventHandler::StreamCountChanged(int channel, int count) {
    notifier.SendVXCPNotify(VXCPEvent::STREAM_COUNT, channel, count);
}

void EventHandler::BufferFillChanged(int channel, String fill) {
    notifier.SendVXCPNotify(VXCPEvent::BUFFER_FILL, channel, fill);
}

void EventHandler::TotalVoiceCountChanged(int count) {
    notifier.SendVXCPNotify(VXCPEvent::TOTAL_VOICE_COUNT, count);
}

void EventHandler::TotalStreamCountChanged(int count) {
    notifier.SendVXCPNotify(VXCPEvent::TOTAL_STREAM_COUNT, count);
}

}  // namespace Varnox
