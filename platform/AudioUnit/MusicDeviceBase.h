#pragma once

#include <AudioUnit/AUBase.h>
#include <AudioUnit/AUMIDIBase.h>

/// An audio unit that is played: a software instrument.
class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
    using AUBase::AUBase;

    OSStatus Dispatch(ComponentParameters& call) override {
        switch (call.what) {
            case kMusicDeviceMIDIEventSelect: return MIDIEvent(call.midi);
            case kMusicDeviceSysExSelect: return HandleSysEx(call.sysex);
            case kMusicDeviceStartNoteSelect: return StartNote(call.note);
            case kMusicDeviceStopNoteSelect: return StopNote(call.note);
            default: return AUBase::Dispatch(call);
        }
    }

protected:
    virtual OSStatus StartNote(MusicDeviceNoteCall& note) = 0;
    virtual OSStatus StopNote(const MusicDeviceNoteCall& note) = 0;
};
