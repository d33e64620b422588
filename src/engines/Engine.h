#pragma once

#include "common/global.h"

namespace Varnox {

class InstrumentManager;
class MidiInputPort;

/// Renders all engine channels of one type on one audio output device. Made by EngineFactory.
/// Operations run under the control lock unless they name another thread.
class Engine {
public:
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    virtual ~Engine();

    /// Audio thread. Adds one fragment to the device's channels and returns 0.
    virtual int RenderAudio(unsigned samples) = 0;
    /// MIDI thread. Copies the message for the next cycle.
    virtual void SendSysex(const void* data, unsigned size, MidiInputPort* sender) = 0;

    /// Stops all voices and resets the engine's state.
    virtual void Reset() = 0;
    virtual void Enable() = 0;
    /// Makes the audio thread skip this engine from the next cycle on.
    virtual void Disable() = 0;

    virtual int VoiceCount() const = 0;
    /// The highest count seen so far.
    virtual int VoiceCountMax() const = 0;
    virtual int MaxVoices() const = 0;
    virtual void SetMaxVoices(int voices) = 0;

    virtual bool DiskStreamSupported() const = 0;
    virtual int DiskStreamCount() const = 0;
    /// The highest count seen so far.
    virtual int DiskStreamCountMax() const = 0;
    virtual int MaxDiskStreams() const = 0;
    virtual void SetMaxDiskStreams(int streams) = 0;
    virtual String DiskStreamBufferFillBytes() const = 0;
    virtual String DiskStreamBufferFillPercentage() const = 0;

    virtual String Description() const = 0;
    virtual String Version() const = 0;
    virtual String EngineName() const = 0;

    /// Shared by all engines of the type, and outlives them. Null if the type has none.
    virtual InstrumentManager* GetInstrumentManager() = 0;

protected:
    /// Leaves the factory's registry. A destructor calls this first, so that nobody finds an
    /// engine that is half taken apart.
    void Unregister();
};

}  // namespace Varnox
