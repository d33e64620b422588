/*
 * Splits change notification into small abstract interfaces, so that a class derives from just the
 * ones it wants to hear. They hold no data and call nobody: the code that makes a change calls the
 * operation. As nothing is returned, a listener cannot refuse a change that way. Counts are new
 * totals, not differences.
 */
#pragma once

// How the object model reports its changes. A listener is called on the thread that makes the
// change, under the control lock: "ToBe" operations while the object is still intact, all others
// afterwards. It must not add or remove channels or devices from inside the call.

#include "common/global.h"

namespace Varnox {

// Incomplete types are enough, since only pointers are passed; an implementation that looks into
// an object includes its header itself.
class MidiInputDevice;
class MidiInputPort;
class SamplerChannel;

class ChannelCountListener {
public:
    virtual ~ChannelCountListener() = default;
    virtual void ChannelCountChanged(int newCount) = 0;
    virtual void ChannelAdded(SamplerChannel* channel) = 0;
    // A listener that keeps the pointer drops it here, because the object may be gone once the
    // removal is complete.
    virtual void ChannelToBeRemoved(SamplerChannel* channel) = 0;
};

/// For listeners that need only some of the operations.
class ChannelCountAdapter : public ChannelCountListener {
public:
    // With empty bodies a subclass overrides only what it needs. Without the override keyword
    // there, a mistyped signature would compile and leave the empty body in force.
    void ChannelCountChanged(int) override {}
    void ChannelAdded(SamplerChannel*) override {}
    void ChannelToBeRemoved(SamplerChannel*) override {}
};

class EngineChangeListener {
public:
    virtual ~EngineChangeListener() = default;
    // Only the index is passed, so a listener that needs the outgoing engine has to look it up
    // during this call.
    virtual void EngineToBeChanged(int channelIndex) = 0;
    virtual void EngineChanged(int channelIndex) = 0;
};

class FxSendCountListener {
public:
    virtual ~FxSendCountListener() = default;
    virtual void FxSendCountChanged(int channelIndex, int newCount) = 0;
};

class AudioDeviceCountListener {
public:
    virtual ~AudioDeviceCountListener() = default;
    virtual void AudioDeviceCountChanged(int newCount) = 0;
};

class MidiDeviceCountListener {
public:
    virtual ~MidiDeviceCountListener() = default;
    virtual void MidiDeviceCountChanged(int newCount) = 0;
    virtual void MidiDeviceToBeDestroyed(MidiInputDevice* device) = 0;
    virtual void MidiDeviceCreated(MidiInputDevice* device) = 0;
};

class MidiPortCountListener {
public:
    virtual ~MidiPortCountListener() = default;
    virtual void MidiPortCountChanged(int newCount) = 0;
    virtual void MidiPortToBeRemoved(MidiInputPort* port) = 0;
    virtual void MidiPortAdded(MidiInputPort* port) = 0;
};

class MidiInstrumentCountListener {
public:
    virtual ~MidiInstrumentCountListener() = default;
    // The count belongs to this one map. Both arguments are plain ints, so swapping them compiles
    // unnoticed.
    virtual void MidiInstrumentCountChanged(int mapId, int newCount) = 0;
};

class MidiInstrumentInfoListener {
public:
    virtual ~MidiInstrumentInfoListener() = default;
    virtual void MidiInstrumentInfoChanged(int mapId, int bank, int program) = 0;
};

class MidiInstrumentMapCountListener {
public:
    virtual ~MidiInstrumentMapCountListener() = default;
    virtual void MidiInstrumentMapCountChanged(int newCount) = 0;
};

class MidiInstrumentMapInfoListener {
public:
    virtual ~MidiInstrumentMapInfoListener() = default;
    virtual void MidiInstrumentMapInfoChanged(int mapId) = 0;
};

class VoiceCountListener {
public:
    virtual ~VoiceCountListener() = default;
    virtual void VoiceCountChanged(int channelIndex, int newCount) = 0;
};

class StreamCountListener {
public:
    virtual ~StreamCountListener() = default;
    virtual void StreamCountChanged(int channelIndex, int newCount) = 0;
};

class BufferFillListener {
public:
    virtual ~BufferFillListener() = default;
    virtual void BufferFillChanged(int channelIndex, String fillText) = 0;
};

class TotalVoiceCountListener {
public:
    virtual ~TotalVoiceCountListener() = default;
    virtual void TotalVoiceCountChanged(int newCount) = 0;
};

class TotalStreamCountListener {
public:
    virtual ~TotalStreamCountListener() = default;
    virtual void TotalStreamCountChanged(int newCount) = 0;
};

}  // namespace Varnox
