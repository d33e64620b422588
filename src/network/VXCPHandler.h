/*
 * Declares the operations behind the client commands and the lookups they share. VXCPServer builds
 * the handler and gives it to RunLine together with a connection and one received line. Operations
 * with something to tell return an Answer, the others nothing. Apart from three references to
 * objects that live elsewhere, this class adds no state, so whatever a command changes has to be
 * kept in those objects or in the client.
 */
#pragma once

#include <map>

#include "common/global.h"
#include "drivers/midi/MidiInstrumentMapper.h"
#include "engines/EngineChannel.h"
#include "network/VXCPEvent.h"
#include "network/VXCPResultSet.h"
#include "network/commands/Database.h"

namespace Varnox {

// Named here only by reference or pointer, so declarations are enough for these types.
class AudioOutputDevice;
class Client;
class Engine;
class EngineChannel;
class EventHandler;
class FxSend;
class MidiInputDevice;
class Notifier;
class Sampler;
class SamplerChannel;

// Passed with each call of GetBufferFill; the handler has no field that remembers the choice.
enum fill_response_t { fill_response_bytes, fill_response_percentage };

/// What the parser calls: one operation for each command, with one file in commands/ for each
/// topic. It knows nothing of sockets. Call it under the control lock.
///
/// An operation that returns nothing is answered "OK". One that fails throws, and `RunLine` turns
/// that into the error answer.
class VXCPHandler : public DatabaseCommands {
public:
    using Answer = VXCPResultSet;
    using KeyValues = std::map<String, String>;

    // Only binds references, so all three objects must outlive the handler. VXCPServer passes its
    // own notifier and event handler.
    VXCPHandler(Sampler& sampler, Notifier& notifier, EventHandler& eventHandler)
        : sampler(sampler), notifier(notifier), eventHandler(eventHandler) {}

    // The client itself

    void SetEcho(Client& client, double value);
    // Notifier knows a client by its address, so the object must neither move nor die while it is
    // subscribed. VXCPServer::CloseConnection unsubscribes it from everything before erasing it.
    void SubscribeNotification(Client& client, VXCPEvent::event_t type);
    void UnsubscribeNotification(Client& client, VXCPEvent::event_t type);

    // The sampler as a whole

    void ResetSampler();
    // An Answer owns its text, so it stays valid whatever happens to the sampler after the call.
    Answer GetServerInfo();
    Answer GetTotalStreamCount();
    Answer GetTotalVoiceCount();
    Answer GetTotalVoiceCountMax();
    Answer GetGlobalVolume();
    Answer GetGlobalMaxVoices();
    Answer GetGlobalMaxStreams();
    void SetGlobalVolume(double volume);
    void SetGlobalMaxVoices(int voices);
    void SetGlobalMaxStreams(int streams);

    // Sampler channels

    Answer AddChannel();
    void RemoveChannel(unsigned channel);
    Answer GetChannels();
    Answer ListChannels();
    Answer GetChannelInfo(unsigned channel);
    void ResetChannel(unsigned channel);
    // The sampler channel comes last here, but first in SetChannelMap and in the FX send
    // operations. The numbers are all unsigned, so the compiler accepts swapped arguments:
    // SetMIDIInputPort(2, 0) means port 2 for channel 0.
    void SetAudioOutputChannel(unsigned output, unsigned deviceChannel, unsigned channel);
    void SetMIDIInputPort(unsigned port, unsigned channel);
    void SetMIDIInputChannel(unsigned midiChannel, unsigned channel);
    /// Takes a map, or EngineChannel::kNoMap or kDefaultMap.
    void SetChannelMap(unsigned channel, int map);
    void SetVolume(double volume, unsigned channel);
    // A bool cannot ask for kMutedBySolo; that state is set by MuteBySolo in Solo.cpp.
    void SetChannelMute(bool mute, unsigned channel);
    // Reaches beyond the given channel, since a change of solo can mute or unmute all the others.
    void SetChannelSolo(bool solo, unsigned channel);

    // Engines and their instruments

    Answer GetAvailableEngines();
    Answer ListAvailableEngines();
    Answer GetEngineInfo(const String& type);
    // Before a sampler channel has an engine it has no engine channel either, and GetEngineChannel
    // throws for it.
    void SetEngineType(const String& type, unsigned channel);
    // File and index together name an instrument, the same pair that GetFileInstrumentInfo and the
    // instrument mappings take.
    void LoadInstrument(const String& file, unsigned index, unsigned channel, bool background);
    void EditSamplerChannelInstrument(unsigned channel);
    Answer GetBufferFill(fill_response_t form, unsigned channel);
    Answer GetStreamCount(unsigned channel);
    Answer GetVoiceCount(unsigned channel);
    // The types do not keep key and velocity within MIDI's range of 0 to 127; unsigned admits far
    // larger numbers.
    void SendChannelMidiData(const String& type, unsigned channel, unsigned key, unsigned velocity);

    // FX sends

    Answer CreateFxSend(unsigned channel, unsigned controller, const String& name);
    // An FX send is found by sampler channel and id together, as in GetFxSend; the id alone is not
    // enough.
    void DestroyFxSend(unsigned channel, unsigned id);
    Answer GetFxSends(unsigned channel);
    Answer ListFxSends(unsigned channel);
    Answer GetFxSendInfo(unsigned channel, unsigned id);
    void SetFxSendName(unsigned channel, unsigned id, const String& name);
    void SetFxSendAudioOutputChannel(unsigned channel, unsigned id, unsigned output,
                                     unsigned deviceChannel);
    void SetFxSendMidiController(unsigned channel, unsigned id, unsigned controller);
    void SetFxSendLevel(unsigned channel, unsigned id, double level);

    // MIDI instrument maps

    Answer AddMidiInstrumentMap(const String& name);
    void RemoveMidiInstrumentMap(unsigned map);
    void RemoveAllMidiInstrumentMaps();
    Answer GetMidiInstrumentMaps();
    Answer ListMidiInstrumentMaps();
    Answer GetMidiInstrumentMap(unsigned map);
    void SetMidiInstrumentMapName(unsigned map, const String& name);
    // Map, bank and program form the key, the same three numbers that the removal and the query of
    // a single mapping take. The remaining arguments describe the entry.
    void AddOrReplaceMIDIInstrumentMapping(unsigned map, unsigned bank, unsigned program,
                                           const String& engine, const String& file, unsigned index,
                                           double volume, MidiInstrumentMapper::mode_t loadMode,
                                           const String& name, bool modal);
    void RemoveMIDIInstrumentMapping(unsigned map, unsigned bank, unsigned program);
    Answer GetMidiInstrumentMapping(unsigned map, unsigned bank, unsigned program);
    Answer GetMidiInstrumentMappings(unsigned map);
    Answer GetAllMidiInstrumentMappings();
    Answer ListMidiInstrumentMappings(unsigned map);
    Answer ListAllMidiInstrumentMappings();
    void ClearMidiInstrumentMappings(unsigned map);
    void ClearAllMidiInstrumentMappings();

    // Instrument files

    Answer GetFileInstruments(const String& file);
    Answer ListFileInstruments(const String& file);
    Answer GetFileInstrumentInfo(const String& file, unsigned index);

    // Audio output

    Answer GetAvailableAudioOutputDrivers();
    Answer ListAvailableAudioOutputDrivers();
    Answer GetAudioOutputDriverInfo(const String& driver);
    Answer GetAudioOutputDriverParameterInfo(const String& driver, const String& name,
                                             const KeyValues& dependencies);
    // KeyValues is a sorted map: it holds one value for each name and does not preserve the order
    // in which parameters were given.
    Answer CreateAudioOutputDevice(const String& driver, const KeyValues& parameters);
    void DestroyAudioOutputDevice(unsigned device);
    Answer GetAudioOutputDeviceCount();
    Answer GetAudioOutputDevices();
    Answer GetAudioOutputDeviceInfo(unsigned device);
    void SetAudioOutputDeviceParameter(unsigned device, const String& name, const String& value);
    Answer GetAudioOutputChannelInfo(unsigned device, unsigned channel);
    Answer GetAudioOutputChannelParameterInfo(unsigned device, unsigned channel,
                                              const String& name);
    void SetAudioOutputChannelParameter(unsigned device, unsigned channel, const String& name,
                                        const String& value);
    void SetAudioOutputDevice(unsigned device, unsigned samplerChannel);
    // Takes its own copy of the driver name, so the operation can alter it without touching the
    // caller's string.
    void SetAudioOutputType(String driver, unsigned samplerChannel);

    // MIDI input

    Answer GetAvailableMidiInputDrivers();
    Answer ListAvailableMidiInputDrivers();
    Answer GetMidiInputDriverInfo(const String& driver);
    Answer GetMidiInputDriverParameterInfo(const String& driver, const String& name,
                                           const KeyValues& dependencies);
    Answer CreateMidiInputDevice(const String& driver, const KeyValues& parameters);
    void DestroyMidiInputDevice(unsigned device);
    Answer GetMidiInputDeviceCount();
    Answer GetMidiInputDevices();
    Answer GetMidiInputDeviceInfo(unsigned device);
    void SetMidiInputDeviceParameter(unsigned device, const String& name, const String& value);
    Answer GetMidiInputPortInfo(unsigned device, unsigned port);
    Answer GetMidiInputPortParameterInfo(unsigned device, unsigned port, const String& name);
    void SetMidiInputPortParameter(unsigned device, unsigned port, const String& name,
                                   const String& value);
    void SetMIDIInputDevice(unsigned device, unsigned samplerChannel);
    void SetMIDIInputType(String driver, unsigned samplerChannel);
    // Takes in one call what SetMIDIInputDevice, SetMIDIInputPort and SetMIDIInputChannel take
    // separately.
    void SetMIDIInput(unsigned device, unsigned port, unsigned midiChannel,
                      unsigned samplerChannel);

private:
    // These throw when there is no such thing.
    SamplerChannel& GetSamplerChannel(unsigned channel) const;
    EngineChannel& GetEngineChannel(unsigned channel) const;
    Engine& GetEngine(unsigned channel) const;
    // Use the reference at once instead of storing it, since a later RemoveChannel or
    // DestroyFxSend can end the object behind it.
    FxSend& GetFxSend(unsigned channel, unsigned id) const;

    // -1 for a device that the sampler does not hold.
    int GetAudioOutputDeviceIndex(const AudioOutputDevice* device) const;
    // Signed because of the -1. Converted to unsigned before the test, it would look like a very
    // large device number.
    int GetMidiInputDeviceIndex(const MidiInputDevice* device) const;

    Sampler& sampler;
    Notifier& notifier;
    // Its ChannelMonitor needs the control lock, which callers of this class hold already, and
    // gives null for a channel without an engine.
    EventHandler& eventHandler;
};

}  // namespace Varnox
