#pragma once

#include <AudioUnit/MusicDeviceBase.h>

#include "hostplugins/Plugin.h"

/// What an Audio Unit host sees of the sampler: an instrument with no input and one stereo output.
class PluginAU : public MusicDeviceBase, public Varnox::Plugin {
public:
    /// Touches nothing of the sampler: hosts open units just to ask about them.
    PluginAU();

    OSStatus Version() override;

protected:
    /// Gives the instance new devices and one channel without an instrument.
    OSStatus Initialize() override;

    bool StreamFormatWritable(uint32_t, uint32_t) override { return !IsInitialized(); }

    // After a front-end has had the devices destroyed, these two give silence and drop the MIDI,
    // until the next `Initialize`.
    OSStatus Render(uint32_t& actionFlags, const AudioTimeStamp& time, uint32_t frames) override;
    OSStatus HandleMidiEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                             uint32_t startFrame) override;

    // Notes come only as MIDI.
    OSStatus StartNote(MusicDeviceNoteCall&) override { return noErr; }
    OSStatus StopNote(const MusicDeviceNoteCall&) override { return noErr; }
};
