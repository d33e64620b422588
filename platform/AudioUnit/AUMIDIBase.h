#pragma once

#include <AudioUnit/AudioUnit.h>

/// The MIDI input of an audio unit.
class AUMIDIBase {
public:
    virtual ~AUMIDIBase() = default;

    OSStatus MIDIEvent(const MusicDeviceMIDICall& event) {
        return HandleMidiEvent(event.status & 0xF0, event.status & 0x0F, event.data1, event.data2,
                               event.startFrame);
    }

protected:
    /// `status` comes without its channel bits.
    virtual OSStatus HandleMidiEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                                     uint32_t startFrame) = 0;

    virtual OSStatus HandleSysEx(const MusicDeviceSysExCall&) { return noErr; }
};
