#include "drivers/midi/VirtualMidiDevice.h"

#include <array>
#include <atomic>

#include "common/RingBuffer.h"
#include "common/midi.h"

namespace Varnox {
namespace {

constexpr int kEventSlots = 16;

void DecrementIfPositive(std::atomic<int>& counter) {
    int count = counter;
    while (count > 0 && !counter.compare_exchange_weak(count, count - 1)) {
    }
}

}  // namespace

struct VirtualMidiDevice::_private_data_t {
    struct Key {
        std::atomic<bool> changed = false;
        std::atomic<int> active = 0;  ///< Note-ons that still wait for their note-off.
        std::atomic<uint8_t> noteOnVelocity = kMaxMidiValue;
        std::atomic<uint8_t> noteOffVelocity = kMaxMidiValue;
    };

    bool Queue(const event_t& event) {
        return event.Key < kMidiKeyCount && event.Velocity <= kMaxMidiValue &&
               events.push(&event) == 1;
    }

    /// Last in a report, and the key first: whoever sees a flag finds what it announces.
    void MarkChanged(uint8_t key) {
        keys[key].changed = true;
        notesChanged = true;
    }

    std::atomic<bool> notesChanged = false;
    std::array<Key, kMidiKeyCount> keys;
    RingBuffer<event_t> events{kEventSlots};
    std::atomic_flag fetching;
};

VirtualMidiDevice::VirtualMidiDevice() : p(std::make_unique<_private_data_t>()) {}

VirtualMidiDevice::~VirtualMidiDevice() = default;

bool VirtualMidiDevice::SendNoteOnToSampler(uint8_t key, uint8_t velocity) {
    return p->Queue({NOTE_ON_EVENT, key, velocity});
}

bool VirtualMidiDevice::SendNoteOffToSampler(uint8_t key, uint8_t velocity) {
    return p->Queue({NOTE_OFF_EVENT, key, velocity});
}

bool VirtualMidiDevice::GetMidiEventFromDevice(event_t& event) {
    // An editor may be connected to channels of several engines, and the ring bears one consumer.
    if (p->fetching.test_and_set(std::memory_order_acquire)) return false;
    const bool fetched = p->events.pop(&event) == 1;
    p->fetching.clear(std::memory_order_release);
    return fetched;
}

void VirtualMidiDevice::SendNoteOnToDevice(uint8_t key, uint8_t velocity) {
    if (key >= kMidiKeyCount) return;
    p->keys[key].noteOnVelocity = velocity;
    ++p->keys[key].active;
    p->MarkChanged(key);
}

void VirtualMidiDevice::SendNoteOffToDevice(uint8_t key, uint8_t velocity) {
    if (key >= kMidiKeyCount) return;
    p->keys[key].noteOffVelocity = velocity;
    // A key that was already down when the device was connected has no note-on to cancel.
    DecrementIfPositive(p->keys[key].active);
    p->MarkChanged(key);
}

bool VirtualMidiDevice::NotesChanged() {
    return p->notesChanged.exchange(false);
}

bool VirtualMidiDevice::NoteChanged(uint8_t key) {
    return key < kMidiKeyCount && p->keys[key].changed.exchange(false);
}

bool VirtualMidiDevice::NoteIsActive(uint8_t key) const {
    return key < kMidiKeyCount && p->keys[key].active > 0;
}

uint8_t VirtualMidiDevice::NoteOnVelocity(uint8_t key) const {
    return key < kMidiKeyCount ? p->keys[key].noteOnVelocity.load() : 0;
}

uint8_t VirtualMidiDevice::NoteOffVelocity(uint8_t key) const {
    return key < kMidiKeyCount ? p->keys[key].noteOffVelocity.load() : 0;
}

}  // namespace Varnox
