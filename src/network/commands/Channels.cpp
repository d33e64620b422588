/*
 * Carries out the commands that create, describe and change sampler channels. A sampler channel
 * holds the wiring to audio and MIDI devices and may have an engine channel, which holds volume,
 * routing, mute, solo and the instrument. `GetSamplerChannel` and `GetEngineChannel` turn a number
 * into one or the other or throw, and the commands for engines and effect sends build on them too.
 * A channel can be described and wired without an engine, but reset, volume, mute, solo, output
 * routing and the instrument map need one.
 */
#include "Sampler.h"
#include "network/Solo.h"
#include "network/VXCPHandler.h"
#include "network/commands/Values.h"

namespace Varnox {

namespace {

/// What GET CHANNEL INFO shows of the engine channel; the defaults stand for none.
struct EngineChannelInfo {
    String engineName = "NONE";
    float volume = 0;
    int outputs = 0;
    String routing;
    String instrumentFile = "NONE";
    int instrumentIndex = -1;
    String instrumentName = "NONE";
    int instrumentStatus = -1;
    String mute = "false";
    bool solo = false;
    String map = "NONE";
};

// Keeps a channel that is silent because of another one's solo apart from one that was muted by
// command.
String MuteText(int state) {
    if (state == EngineChannel::kMutedBySolo) return "MUTED_BY_SOLO";
    return state == EngineChannel::kMuted ? "true" : "false";
}

// The two special settings are ruled out first, since only a real map has a number to show: map 2
// gives "2".
String MapText(EngineChannel& channel) {
    if (channel.UsesNoMidiInstrumentMap()) return "NONE";
    if (channel.UsesDefaultMidiInstrumentMap()) return "DEFAULT";
    return ToString(channel.GetMidiInstrumentMap());
}

EngineChannelInfo Describe(EngineChannel* channel) {
    EngineChannelInfo info;
    // The defaults let `GetChannelInfo` answer with the same keys whether or not there is an
    // engine.
    if (!channel) return info;
    info.engineName = channel->EngineName();
    info.volume = channel->Volume();
    info.outputs = channel->Channels();
    info.routing = NumberList(info.outputs, [&](unsigned i) { return channel->OutputChannel(i); });
    // The status first: once it says that a load is done, the name that follows is the new one.
    info.instrumentStatus = channel->InstrumentStatus();
    info.instrumentIndex = channel->InstrumentIndex();
    // An index of -1 stands for no instrument; the file and the name then keep their "NONE".
    if (info.instrumentIndex != -1) {
        info.instrumentFile = channel->InstrumentFileName();
        info.instrumentName = channel->InstrumentName();
    }
    info.mute = MuteText(channel->GetMute());
    info.solo = channel->GetSolo();
    info.map = MapText(*channel);
    return info;
}

}  // namespace

SamplerChannel& VXCPHandler::GetSamplerChannel(unsigned channel) const {
    SamplerChannel* found = sampler.GetSamplerChannel(channel);
    if (!found) throw Exception("Invalid sampler channel number " + ToString(channel));
    return *found;
}

// A bad channel number is reported first, by `GetSamplerChannel`. The error here means that the
// channel exists but `SetEngineType` has not given it an engine channel.
EngineChannel& VXCPHandler::GetEngineChannel(unsigned channel) const {
    EngineChannel* found = GetSamplerChannel(channel).GetEngineChannel();
    if (!found) throw Exception("There is no engine deployed on this sampler channel yet");
    return *found;
}

// Answers with the index of the new channel, by which the other commands then address it.
VXCPResultSet VXCPHandler::AddChannel() {
    return Answer(sampler.AddSamplerChannel()->Index());
}

void VXCPHandler::RemoveChannel(unsigned channel) {
    sampler.RemoveSamplerChannel(channel);
}

VXCPResultSet VXCPHandler::GetChannels() {
    return NumberAnswer(sampler.SamplerChannels());
}

VXCPResultSet VXCPHandler::ListChannels() {
    return IndexListAnswer(sampler.GetSamplerChannels());
}

VXCPResultSet VXCPHandler::GetChannelInfo(unsigned channel) {
    const SamplerChannel& wiring = GetSamplerChannel(channel);
    const EngineChannelInfo info = Describe(wiring.GetEngineChannel());
    const unsigned midiChannel = wiring.GetMidiInputChannel();

    Answer answer;
    answer.Add("ENGINE_NAME", info.engineName);
    answer.Add("VOLUME", info.volume);
    answer.Add("AUDIO_OUTPUT_DEVICE", GetAudioOutputDeviceIndex(wiring.GetAudioOutputDevice()));
    answer.Add("AUDIO_OUTPUT_CHANNELS", info.outputs);
    answer.Add("AUDIO_OUTPUT_ROUTING", info.routing);
    answer.Add("MIDI_INPUT_DEVICE", GetMidiInputDeviceIndex(wiring.GetMidiInputDevice()));
    answer.Add("MIDI_INPUT_PORT", wiring.GetMidiInputPort());
    // Only the value for all channels becomes a word. Any other is shown as it is stored, so 0
    // comes out as "0".
    answer.Add("MIDI_INPUT_CHANNEL", midiChannel == midi_chan_all ? "ALL" : ToString(midiChannel));
    answer.Add("INSTRUMENT_FILE", FileNameText(info.instrumentFile));
    answer.Add("INSTRUMENT_NR", info.instrumentIndex);
    answer.Add("INSTRUMENT_NAME", _escapeVxcpResponse(info.instrumentName));
    answer.Add("INSTRUMENT_STATUS", info.instrumentStatus);
    answer.Add("MUTE", info.mute);
    answer.Add("SOLO", info.solo);
    answer.Add("MIDI_INSTRUMENT_MAP", info.map);
    return answer;
}

void VXCPHandler::ResetChannel(unsigned channel) {
    GetEngineChannel(channel).Reset();
}

// `output` counts the engine channel's outputs and `deviceChannel` the channels of the connected
// audio device, which is why both have to be there before a route can be set.
void VXCPHandler::SetAudioOutputChannel(unsigned output, unsigned deviceChannel, unsigned channel) {
    const SamplerChannel& wiring = GetSamplerChannel(channel);
    if (!wiring.GetEngineChannel()) {
        throw Exception("No engine type yet assigned to sampler channel " + ToString(channel));
    }
    if (!wiring.GetAudioOutputDevice()) {
        throw Exception("No audio output device connected to sampler channel " + ToString(channel));
    }
    wiring.GetEngineChannel()->SetOutputChannel(output, deviceChannel);
}

void VXCPHandler::SetMIDIInputPort(unsigned port, unsigned channel) {
    GetSamplerChannel(channel).SetMidiInputPort(port);
}

void VXCPHandler::SetMIDIInputChannel(unsigned midiChannel, unsigned channel) {
    GetSamplerChannel(channel).SetMidiInputChannel(static_cast<midi_chan_t>(midiChannel));
}

// `kNoMap` and `kDefaultMap` are reserved values of `map`; any other value is passed on as the
// number of a map.
void VXCPHandler::SetChannelMap(unsigned channel, int map) {
    EngineChannel& engineChannel = GetEngineChannel(channel);
    switch (map) {
        case EngineChannel::kNoMap: return engineChannel.SetMidiInstrumentMapToNone();
        case EngineChannel::kDefaultMap: return engineChannel.SetMidiInstrumentMapToDefault();
        default: return engineChannel.SetMidiInstrumentMap(map);
    }
}

void VXCPHandler::SetVolume(double volume, unsigned channel) {
    GetEngineChannel(channel).Volume(CheckedGain(volume));
}

// Unmuting does not always make a channel heard. If channel 0 is solo and channel 1 is not,
// unmuting channel 1 leaves it muted by solo, so that the solo stays in force. If channel 1 is
// solo itself, or no channel is, it becomes unmuted.
void VXCPHandler::SetChannelMute(bool mute, unsigned channel) {
    EngineChannel& engineChannel = GetEngineChannel(channel);
    if (mute) {
        engineChannel.SetMute(EngineChannel::kMuted);
    } else if (engineChannel.GetSolo() || !HasSoloChannel(sampler)) {
        engineChannel.SetMute(EngineChannel::kNotMuted);
    } else {
        engineChannel.SetMute(EngineChannel::kMutedBySolo);
    }
}

// Goes through `SetSolo` with the whole sampler because a solo also bears on the mute states of
// the other channels.
void VXCPHandler::SetChannelSolo(bool solo, unsigned channel) {
    SetSolo(sampler, GetEngineChannel(channel), solo);
}

}  // namespace Varnox
