#pragma once

#include <cstdint>
#include <memory>

namespace Varnox {

/// Joins the sampler to a party that plays and watches notes but is no MIDI driver: an instrument
/// editor, or the control server. No call blocks or allocates. Whoever connects the device to a
/// port or an engine channel disconnects it before deleting it.
class VirtualMidiDevice {
public:
    enum event_type_t : uint32_t { NOTE_ON_EVENT = 1, NOTE_OFF_EVENT = 2 };

    struct event_t {
        event_type_t Type;
        uint8_t Key;
        uint8_t Velocity;
    };

    VirtualMidiDevice();
    virtual ~VirtualMidiDevice();

    /// The party, one thread at a time. False when a value is above 127 or 15 events are waiting.
    bool SendNoteOnToSampler(uint8_t key, uint8_t velocity);
    bool SendNoteOffToSampler(uint8_t key, uint8_t velocity);
    /// Audio threads. False when no event is waiting, or another thread is just taking one.
    bool GetMidiEventFromDevice(event_t& event);

    /// Any thread. Tells the party of a note that the sampler has received.
    void SendNoteOnToDevice(uint8_t key, uint8_t velocity);
    void SendNoteOffToDevice(uint8_t key, uint8_t velocity);

    /// Whether any key, or this key, has been reported since the last such call.
    bool NotesChanged();
    bool NoteChanged(uint8_t key);
    /// A key that was struck twice stays active until it is released twice.
    bool NoteIsActive(uint8_t key) const;
    uint8_t NoteOnVelocity(uint8_t key) const;
    uint8_t NoteOffVelocity(uint8_t key) const;

private:
    /// Hidden, so that editors built apart from the sampler do not depend on its layout.
    struct _private_data_t;
    const std::unique_ptr<_private_data_t> p;
};

}  // namespace Varnox
