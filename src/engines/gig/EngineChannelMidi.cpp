// A channel's MIDI input: its port, its virtual devices, and the way of an event to the audio
// thread.

#include <algorithm>

#include "common/Console.h"
#include "drivers/midi/MidiInputPort.h"
#include "drivers/midi/VirtualMidiDevice.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/EventLists.h"

namespace Varnox::gig {
namespace {

constexpr int kByTimeOfArrival = Event::kPositionUnknown;

// On false the caller drops the event. Position 0 is valid, so only values below it are turned
// away.
bool AcceptPosition(int fragmentPos, const char* operation) {
    if (fragmentPos >= 0) return true;
    Print("EngineChannel::%s(): negative FragmentPos! Seems MIDI driver is buggy!\n", operation);
    return false;
}

}  // namespace

void EngineChannel::Connect(MidiInputPort* port, midi_chan_t channel) {
    // Naming the port already in use changes nothing, not even the channel. To move to another
    // channel on the same port, disconnect first.
    if (!port || port == midi_port) return;
    // Has to come before the assignment below, because the old port is reachable only through
    // `midi_port`.
    DisconnectMidiInputPort();
    midi_port = port;
    midi_channel = channel;
    port->Connect(this, channel);
}

void EngineChannel::DisconnectMidiInputPort() {
    // The exchange fetches and clears the pointer in one step, so a repeated call finds null and
    // does not disconnect from the port twice.
    if (MidiInputPort* port = midi_port.Exchange(nullptr)) port->Disconnect(this);
}

MidiInputPort* EngineChannel::GetMidiInputPort() const {
    return midi_port;
}

midi_chan_t EngineChannel::MidiChannel() const {
    // Keeps its last value after a disconnect, which clears only the port.
    return midi_channel;
}

void EngineChannel::Connect(VirtualMidiDevice* device) {
    // Keeps changes to the list apart. The MIDI and audio threads do not take this mutex; each
    // reads the list through its own reader.
    const std::lock_guard guard(virtual_devices_mutex);
    // Duplicates are not filtered out: a device connected twice is listed twice and is sent each
    // note twice.
    virtual_devices.Update([device](auto& devices) { devices.push_back(device); });
}

void EngineChannel::Disconnect(VirtualMidiDevice* device) {
    const std::lock_guard guard(virtual_devices_mutex);
    virtual_devices.Update([device](auto& devices) {
        // Removes one entry per call, so a device connected twice needs two disconnects. An
        // unknown device is ignored.
        if (const auto first = std::ranges::find(devices, device); first != devices.end()) {
            devices.erase(first);
        }
    });
}

void EngineChannel::SendNoteOn(std::uint8_t key, std::uint8_t velocity) {
    QueueNote(Event::evt_note_on, key, velocity, kByTimeOfArrival);
}

void EngineChannel::SendNoteOn(std::uint8_t key, std::uint8_t velocity, int fragmentPos) {
    if (AcceptPosition(fragmentPos, "SendNoteOn")) {
        QueueNote(Event::evt_note_on, key, velocity, fragmentPos);
    }
}

void EngineChannel::SendNoteOff(std::uint8_t key, std::uint8_t velocity) {
    QueueNote(Event::evt_note_off, key, velocity, kByTimeOfArrival);
}

void EngineChannel::SendNoteOff(std::uint8_t key, std::uint8_t velocity, int fragmentPos) {
    if (AcceptPosition(fragmentPos, "SendNoteOff")) {
        QueueNote(Event::evt_note_off, key, velocity, fragmentPos);
    }
}

void EngineChannel::SendPitchbend(int value) {
    QueuePitchbend(value, kByTimeOfArrival);
}

void EngineChannel::SendPitchbend(int value, int fragmentPos) {
    if (AcceptPosition(fragmentPos, "SendPitchBend")) QueuePitchbend(value, fragmentPos);
}

void EngineChannel::SendControlChange(std::uint8_t controller, std::uint8_t value) {
    QueueControlChange(controller, value, kByTimeOfArrival);
}

void EngineChannel::SendControlChange(std::uint8_t controller, std::uint8_t value,
                                      int fragmentPos) {
    if (AcceptPosition(fragmentPos, "SendControlChange")) {
        QueueControlChange(controller, value, fragmentPos);
    }
}

// The three below keep out what would index past the tables of the engine and its voices. They
// only ask whether there is an engine, and never use it: it may be deleted at any moment.

void EngineChannel::QueueNote(Event::type_t type, std::uint8_t key, std::uint8_t velocity,
                              int fragmentPos) {
    // Key numbers end one below `kMidiKeyCount`, whereas a velocity of exactly `kMaxMidiValue`
    // still passes.
    if (!engine || key >= kMidiKeyCount || velocity > kMaxMidiValue) return;
    Event note = EventQueue::Stamp(type, fragmentPos);
    note.key = key;
    note.velocity = velocity;
    Queue(note);

    // Reached even if the queue was full, so the devices hear of a note that the audio thread
    // never gets.
    const VirtualDevices::ReadGuard devices(virtual_devices_for_midi);
    for (VirtualMidiDevice* device : *devices) {
        if (type == Event::evt_note_on) {
            device->SendNoteOnToDevice(key, velocity);
        } else {
            device->SendNoteOffToDevice(key, velocity);
        }
    }
}

void EngineChannel::QueuePitchbend(int value, int fragmentPos) {
    if (!engine) return;
    Event bend = EventQueue::Stamp(Event::evt_pitchbend, fragmentPos);
    bend.pitch = static_cast<std::int16_t>(value);
    Queue(bend);
}

void EngineChannel::QueueControlChange(std::uint8_t controller, std::uint8_t value,
                                       int fragmentPos) {
    // `controller_values` has `kControllerCount` entries, so a controller equal to that count is
    // already out of range.
    if (!engine || controller >= midi::kControllerCount || value > kMaxMidiValue) return;
    Event change = EventQueue::Stamp(Event::evt_control_change, fragmentPos);
    change.controller = controller;
    change.controller_value = value;
    Queue(change);
}

void EngineChannel::Queue(Event event) {
    event.engine_channel = this;
    // A full queue loses the event with a message; the MIDI thread never waits here for room.
    if (!event_queue.Push(event)) Print("EngineChannel: Input event queue full!\n");
}

void EngineChannel::ImportEvents(EventGenerator& clock, unsigned samples) {
    // These events carry position 0, so they are taken ahead of the queued ones, whose positions
    // may be later.
    ImportVirtualDeviceEvents();
    while (const std::optional<Event> event = event_queue.PopDue(clock, samples)) {
        // Once the pool is full, events not yet popped stay in the queue for a later call.
        if (!TakeEvent(*event)) break;
    }
}

bool EngineChannel::TakeEvent(Event event) {
    // Numbers events from both sources in the order they are taken: the first gets one step, the
    // second two. The number advances even if the append fails, so gaps can occur.
    events_taken += Event::kSequenceStep;
    event.sequence = events_taken;
    // `events` holds a list only between attaching to and detaching from an engine, so this must
    // not run outside that time.
    return static_cast<bool>(AppendEvent(*events, event));
}

void EngineChannel::ImportVirtualDeviceEvents() {
    const VirtualDevices::ReadGuard devices(virtual_devices_for_audio);
    for (VirtualMidiDevice* device : *devices) {
        for (VirtualMidiDevice::event_t played; device->GetMidiEventFromDevice(played);) {
            // Any type other than note-on is taken as a note-off.
            const bool noteOn = played.Type == VirtualMidiDevice::NOTE_ON_EVENT;
            Event note = EventQueue::Stamp(noteOn ? Event::evt_note_on : Event::evt_note_off, 0);
            note.key = played.Key;
            note.velocity = played.Velocity;
            // Set here because these events bypass `Queue()`, which does it for the others.
            note.engine_channel = this;
            if (!TakeEvent(note)) return;
        }
    }
}

void EngineChannel::ClearEventLists() {
    events->clear();
    // Visits only active keys, so a key must be in `active_keys` before an event moves to its
    // list; otherwise that event would survive the clearing.
    for (const unsigned key : active_keys.items()) keys[key].events->clear();
}

}  // namespace Varnox::gig
