// The MIDI thread's side of a port.

#include "common/Console.h"
#include "drivers/midi/MidiInputDevice.h"
#include "drivers/midi/MidiInputPort.h"
#include "drivers/midi/MidiInstrumentMapper.h"
#include "drivers/midi/VirtualMidiDevice.h"
#include "engines/Engine.h"
#include "engines/EngineChannel.h"
#include "engines/InstrumentManager.h"

namespace Varnox {
namespace {

constexpr uint8_t kBankSelectMsb = 0;
constexpr uint8_t kBankSelectLsb = 32;
// A raw pitch bend runs from 0 to 16383; taking this away gives -8192 to 8191, with 0 at rest.
constexpr int kPitchBendCentre = 8192;

// Without data bytes the fold is true, so a pitch bend has just its channel checked here and its
// value checked by its own range.
bool IsValid(unsigned midiChannel, auto... dataBytes) {
    return midiChannel <= midi_chan_all && (... && (dataBytes <= kMaxMidiValue));
}

// Looks up the bank and program that the channel holds at this moment, so they must be set before
// the call. Empty when the channel uses no map or the map has no such entry.
optional<MidiInstrumentMapper::entry_t> MappedEntry(EngineChannel& channel) {
    if (channel.UsesNoMidiInstrumentMap()) return {};
    try {
        const int map = channel.UsesDefaultMidiInstrumentMap()
                            ? MidiInstrumentMapper::GetDefaultMap()
                            : channel.GetMidiInstrumentMap();
        // This overload returns empty for a map that does not exist, so a default of "no map"
        // needs no test of its own.
        return MidiInstrumentMapper::GetEntry(
            map, {channel.GetMidiBankMsb(), channel.GetMidiBankLsb(), channel.GetMidiProgram()});
    } catch (const Exception&) {
        // The channel's own map has been removed, and the channel has fallen back to none.
        return {};
    }
}

// Without an entry the channel keeps its present instrument and volume.
void LoadMappedInstrument(EngineChannel& channel) {
    const auto entry = MappedEntry(channel);
    if (!entry) return;
    try {
        InstrumentManager::LoadInstrumentInBackground(
            {entry->InstrumentFile, entry->InstrumentIndex}, &channel);
        // Set as soon as the load is queued, without waiting for it to finish. If queuing throws,
        // the volume stays as it was.
        channel.Volume(entry->Volume);
    } catch (const Exception& error) {
        // The caller is a driver or the host, and neither can take an exception.
        error.PrintMessage();
    }
}

}  // namespace

// The guard holds the map in place for both loops, and a control thread that changes connections
// waits until it is gone. Channels that listen to this MIDI channel come first, then those that
// listen to all. Since Connect keeps an engine channel in one set, an event on a single MIDI
// channel reaches it once.
template <class Action>
void MidiInputPort::ForEachEngineChannel(unsigned midiChannel, Action action) {
    const SynchronizedConfig<ChannelMap>::ReadGuard map(MidiChannelMapReader);
    for (EngineChannel* channel : (*map)[midiChannel]) action(*channel);
    for (EngineChannel* channel : (*map)[midi_chan_all]) action(*channel);
}

// The guard spans the whole loop, so a device that is being disconnected may still get this event,
// but none after Disconnect has returned.
template <class Action>
void MidiInputPort::ForEachVirtualDevice(Action action) {
    const SynchronizedConfig<DeviceList>::ReadGuard devices(virtualMidiDevicesReader);
    for (VirtualMidiDevice* device : *devices) action(*device);
}

// Asked only for bank selects and program changes, which are dropped when it returns false. Notes,
// controllers and pitch bends go out without this test.
bool MidiInputPort::HasSamplerFor(const char* event) const {
    if (pDevice && pDevice->GetSampler()) return true;
    PrintError(
        "MidiInputPort: ERROR, no sampler instance to handle %s.This is a bug, please report it!\n",
        event);
    return false;
}

void MidiInputPort::DispatchNoteOn(uint8_t key, uint8_t velocity, unsigned midiChannel,
                                   optional<int32_t> fragmentPos) {
    if (!IsValid(midiChannel, key, velocity)) return;
    ForEachEngineChannel(midiChannel, [&](EngineChannel& channel) {
        // Tests whether a position was given, not its value: position 0 is the fragment's first
        // frame, not "none".
        fragmentPos ? channel.SendNoteOn(key, velocity, *fragmentPos)
                    : channel.SendNoteOn(key, velocity);
    });
    // Virtual devices take neither a position nor a MIDI channel, so both are lost here.
    ForEachVirtualDevice(
        [&](VirtualMidiDevice& device) { device.SendNoteOnToDevice(key, velocity); });
}

void MidiInputPort::DispatchNoteOff(uint8_t key, uint8_t velocity, unsigned midiChannel,
                                    optional<int32_t> fragmentPos) {
    // Velocity 0 is valid here, and DispatchRaw sends it for a note-on that means note-off.
    if (!IsValid(midiChannel, key, velocity)) return;
    ForEachEngineChannel(midiChannel, [&](EngineChannel& channel) {
        fragmentPos ? channel.SendNoteOff(key, velocity, *fragmentPos)
                    : channel.SendNoteOff(key, velocity);
    });
    ForEachVirtualDevice(
        [&](VirtualMidiDevice& device) { device.SendNoteOffToDevice(key, velocity); });
}

void MidiInputPort::DispatchControlChange(uint8_t controller, uint8_t value, unsigned midiChannel,
                                          optional<int32_t> fragmentPos) {
    // The controller has a limit of its own, because 128 carries channel pressure: 128 passes, 129
    // is dropped.
    if (!IsValid(midiChannel, value) || controller > kChannelPressureController) return;
    ForEachEngineChannel(midiChannel, [&](EngineChannel& channel) {
        fragmentPos ? channel.SendControlChange(controller, value, *fragmentPos)
                    : channel.SendControlChange(controller, value);
    });
}

void MidiInputPort::DispatchPitchbend(int value, unsigned midiChannel,
                                      optional<int32_t> fragmentPos) {
    // The range is lopsided, as 14 bits around a centre are: -8192 and 8191 pass, 8192 does not.
    if (!IsValid(midiChannel) || value < -kPitchBendCentre || value >= kPitchBendCentre) return;
    ForEachEngineChannel(midiChannel, [&](EngineChannel& channel) {
        fragmentPos ? channel.SendPitchbend(value, *fragmentPos) : channel.SendPitchbend(value);
    });
}

// Only stores the bank in the channels. It takes effect with the next program change, when
// MappedEntry reads it back.
void MidiInputPort::DispatchBankSelectMsb(uint8_t bankMsb, unsigned midiChannel) {
    if (!IsValid(midiChannel, bankMsb) || !HasSamplerFor("bank select MSB")) return;
    ForEachEngineChannel(midiChannel,
                         [&](EngineChannel& channel) { channel.SetMidiBankMsb(bankMsb); });
}

void MidiInputPort::DispatchBankSelectLsb(uint8_t bankLsb, unsigned midiChannel) {
    if (!IsValid(midiChannel, bankLsb) || !HasSamplerFor("bank select LSB")) return;
    ForEachEngineChannel(midiChannel,
                         [&](EngineChannel& channel) { channel.SetMidiBankLsb(bankLsb); });
}

// Prints before the checks, so a program change that is then dropped shows up in the output too.
void MidiInputPort::DispatchProgramChange(uint8_t program, unsigned midiChannel) {
    Print("Received MIDI program change (prog=%d,ch=%d)\n", program, static_cast<int>(midiChannel));
    if (!IsValid(midiChannel, program) || !HasSamplerFor("program change")) return;
    // Without any map the channels do not even store the program number.
    if (MidiInstrumentMapper::GetMapCount() == 0) return;
    ForEachEngineChannel(midiChannel, [&](EngineChannel& channel) {
        // Must come before the load, which reads the program back from the channel.
        channel.SetMidiProgram(program);
        LoadMappedInstrument(channel);
    });
}

// The set belongs to the process but the reader to this port, so ports on different threads do not
// share a reader. Engines are told which port the message came from.
void MidiInputPort::DispatchSysex(const void* data, unsigned size) {
    const SynchronizedConfig<EngineSet>::ReadGuard engines(SysexListenersReader);
    for (Engine* engine : *engines) engine->SendSysex(data, size, this);
}

void MidiInputPort::DispatchRaw(const uint8_t* data, optional<int32_t> fragmentPos) {
    // The status byte holds the message type in its high half and the channel in its low half:
    // 0x93 is a note-on for channel 3, counted from 0.
    const unsigned channel = data[0] & 0x0F;
    switch (data[0] & 0xF0) {
        case kNoteOff: return DispatchNoteOff(data[1], data[2], channel, fragmentPos);
        case kNoteOn:
            // MIDI lets a note-on with velocity 0 stand for a note-off, which spares senders a new
            // status byte.
            if (data[2] == 0) return DispatchNoteOff(data[1], 0, channel, fragmentPos);
            return DispatchNoteOn(data[1], data[2], channel, fragmentPos);
        case kControlChange:
            // No return here: a bank select also goes on to the engine channels as an ordinary
            // control change.
            if (data[1] == kBankSelectMsb) DispatchBankSelectMsb(data[2], channel);
            if (data[1] == kBankSelectLsb) DispatchBankSelectLsb(data[2], channel);
            return DispatchControlChange(data[1], data[2], channel, fragmentPos);
        case kProgramChange: return DispatchProgramChange(data[1], channel);
        case kChannelPressure:
            return DispatchControlChange(kChannelPressureController, data[1], channel, fragmentPos);
        case kPitchBend:
            // The low seven bits come first. Bytes 0 and 64 give 64 * 128 = 8192 and so 0, the
            // centre; 127 and 127 give 16383 and so 8191.
            return DispatchPitchbend((data[2] << 7 | data[1]) - kPitchBendCentre, channel,
                                     fragmentPos);
    }
}

}  // namespace Varnox
