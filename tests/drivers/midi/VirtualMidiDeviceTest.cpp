/*
 * Tests the virtual keyboard in both directions without a port. Towards the sampler, notes go into
 * a bounded queue that is read back in order. Towards the device, notes update a state for each
 * key, which a user of the class polls through flags that are cleared by reading.
 */
#include "drivers/midi/VirtualMidiDevice.h"

#include <gtest/gtest.h>

namespace Varnox::test {
namespace {

TEST(VirtualMidiDevice, QueuesFifteenValidEventsInOrder) {
    VirtualMidiDevice device;
    EXPECT_FALSE(device.SendNoteOnToSampler(128, 100));
    EXPECT_FALSE(device.SendNoteOffToSampler(60, 128));
    // Fourteen note-ons and the note-off below fill all 15 places, so the next event is refused.
    for (uint8_t key = 0; key < 14; ++key) EXPECT_TRUE(device.SendNoteOnToSampler(key, 127));
    EXPECT_TRUE(device.SendNoteOffToSampler(14, 5));
    EXPECT_FALSE(device.SendNoteOnToSampler(15, 127));

    VirtualMidiDevice::event_t event{};
    for (uint8_t key = 0; key < 15; ++key) {
        ASSERT_TRUE(device.GetMidiEventFromDevice(event));
        EXPECT_EQ(event.Key, key);
        EXPECT_EQ(event.Type, key < 14 ? device.NOTE_ON_EVENT : device.NOTE_OFF_EVENT);
        EXPECT_EQ(event.Velocity, key < 14 ? 127 : 5);
    }
    EXPECT_FALSE(device.GetMidiEventFromDevice(event));
}

TEST(VirtualMidiDevice, ReportsEachChangeOnce) {
    VirtualMidiDevice device;
    EXPECT_FALSE(device.NotesChanged());
    device.SendNoteOnToDevice(60, 80);
    device.SendNoteOnToDevice(60, 90);

    EXPECT_TRUE(device.NotesChanged());
    EXPECT_FALSE(device.NotesChanged());
    EXPECT_FALSE(device.NoteChanged(61));
    // Reading NotesChanged() did not clear the flags of the single keys.
    EXPECT_TRUE(device.NoteChanged(60));
    EXPECT_FALSE(device.NoteChanged(60));
    EXPECT_EQ(device.NoteOnVelocity(60), 90);
    // No note-off has come yet, so this is the starting value.
    EXPECT_EQ(device.NoteOffVelocity(60), 127);

    // Two note-ons came in, so the key is released by the second note-off, not the first.
    device.SendNoteOffToDevice(60, 1);
    EXPECT_TRUE(device.NoteIsActive(60));
    device.SendNoteOffToDevice(60, 2);
    EXPECT_FALSE(device.NoteIsActive(60));
    EXPECT_EQ(device.NoteOffVelocity(60), 2);
}

TEST(VirtualMidiDevice, StrayNoteOffIsReportedButDoesNotSwallowTheNextNote) {
    VirtualMidiDevice device;
    device.SendNoteOffToDevice(60, 64);
    EXPECT_TRUE(device.NotesChanged() && device.NoteChanged(60));
    EXPECT_FALSE(device.NoteIsActive(60));
    // Had the stray note-off been counted as -1, this note-on would just bring the count back to 0
    // and the key would seem silent.
    device.SendNoteOnToDevice(60, 64);
    EXPECT_TRUE(device.NoteIsActive(60));
}

TEST(VirtualMidiDevice, KeysBeyondTheKeyboardDoNotExist) {
    VirtualMidiDevice device;
    device.SendNoteOnToDevice(128, 64);
    device.SendNoteOffToDevice(128, 64);
    EXPECT_FALSE(device.NotesChanged() || device.NoteChanged(128) || device.NoteIsActive(128));
    EXPECT_EQ(device.NoteOnVelocity(128) + device.NoteOffVelocity(128), 0);
}

}  // namespace
}  // namespace Varnox::test
