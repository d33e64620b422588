/*
 * Owns the sampler channels, audio output devices and MIDI input devices in tables keyed by index,
 * and hands out plain pointers to them. Creation stores the object first and tells listeners
 * afterwards. Removal ignores a pointer that is not in the table, refuses a device that a channel
 * still uses, and reports the new count once the object is gone.
 */
#include "Sampler.h"

#include <algorithm>
#include <cstdlib>

#include "common/Console.h"
#include "common/Exception.h"
#include "common/Features.h"
#include "common/Ids.h"
#include "common/global_private.h"
#include "drivers/audio/AudioOutputDeviceFactory.h"
#include "drivers/midi/MidiInputDeviceFactory.h"
#include "drivers/midi/MidiInstrumentMapper.h"
#include "engines/EngineFactory.h"
#include "engines/InstrumentManagerThread.h"
#include "plugins/InstrumentEditorFactory.h"

namespace Varnox {
namespace {

template <class T>
using Table = std::map<unsigned, std::unique_ptr<T>>;

// The table keeps ownership, and a pointer is good until its object is removed. Because the result
// is a copy, a caller can remove objects from the table while walking it.
template <class T>
std::map<unsigned, T*> Borrow(const Table<T>& table) {
    std::map<unsigned, T*> copy;
    for (const auto& [index, object] : table) copy.emplace(index, object.get());
    return copy;
}

template <class T>
auto Find(Table<T>& table, const T* object) {
    // Compares addresses and dereferences nothing, so a pointer to an object that has left the
    // table simply yields end().
    return std::ranges::find(table, object, [](const auto& entry) { return entry.second.get(); });
}

template <class T>
T* AddDevice(Table<T>& table, std::unique_ptr<T> device) {
    // If there is no free id, value() throws, and the new device is destroyed with its unique_ptr.
    return (table[LowestFreeId(table).value()] = std::move(device)).get();
}

/// Out of the table first: a destructor may call back into the sampler.
template <class T>
void Delete(Table<T>& table, typename Table<T>::iterator entry) {
    table.extract(entry).mapped().reset();
}

// The getter is a parameter so that one check serves both kinds of device. The first channel found
// on the device makes it throw, which callers rely on to happen before they change anything.
template <class T>
void RequireUnused(const T* device, const char* kind, const Table<SamplerChannel>& channels,
                   T* (SamplerChannel::*deviceOf)() const) {
    for (const auto& [index, channel] : channels) {
        if ((*channel.*deviceOf)() != device) continue;
        throw Exception("Sampler channel " + ToString(index) + " is still connected to the " +
                        kind + " device.");
    }
}

// Two channels on the same port give two entries; an empty result means that no channel uses the
// device.
std::vector<MidiInputDevice::PortUse> PortsInUse(const MidiInputDevice* device,
                                                 const Table<SamplerChannel>& channels) {
    std::vector<MidiInputDevice::PortUse> uses;
    for (const auto& [index, channel] : channels) {
        if (channel->GetMidiInputDevice() != device) continue;
        uses.push_back({index, channel->GetMidiInputPort()});
    }
    return uses;
}

// Catches everything, because the destructor runs Reset() and must not let an exception out. The
// process ends instead, with a message that names what could not be deleted.
template <class Step>
void DeleteAllOrExit(const char* what, Step step) {
    try {
        step();
    } catch (...) {
        PrintError("Sampler::Reset(): Exception occured while trying to delete all %s, exiting.\n",
                   what);
        std::exit(EXIT_FAILURE);
    }
}

}  // namespace

Sampler::Sampler() {
    // Registered before any channel exists, so the instrument manager's handler hears of the first
    // one too.
    AddChannelCountListener(InstrumentManagerThread::Instance().GetEventHandler());
}

Sampler::~Sampler() {
    Reset();
}

void Sampler::Reset() {
    // Channels first: a device cannot go while one uses it.
    DeleteAllOrExit("sampler channels", [&] { RemoveAllSamplerChannels(); });
    DeleteAllOrExit("MIDI input devices", [&] { DestroyAllMidiInputDevices(); });
    DeleteAllOrExit("audio output devices", [&] { DestroyAllAudioOutputDevices(); });
    DeleteAllOrExit("MIDI instrument maps", MidiInstrumentMapper::RemoveAllMaps);
    InstrumentEditorFactory::ClosePlugins();
}

SamplerChannel* Sampler::AddSamplerChannel() {
    const auto index = NextId(channels);
    if (!index) throw Exception("Internal error: could not find unoccupied sampler channel index.");

    std::unique_ptr<SamplerChannel> created(new SamplerChannel(this, static_cast<int>(*index)));
    SamplerChannel* const channel = created.get();
    // In the table before listeners are told, so that they can already find the channel by its
    // index.
    channels.emplace(*index, std::move(created));
    fireChannelAdded(channel);
    fireChannelCountChanged(static_cast<int>(channels.size()));
    // Joins only after the notices above. RemoveSamplerChannel() takes it off again with the other
    // engine change listeners.
    channel->AddEngineChangeListener(&eventHandler);
    return channel;
}

SamplerChannel* Sampler::GetSamplerChannel(unsigned index) const {
    const auto entry = channels.find(index);
    return entry != channels.end() ? entry->second.get() : nullptr;
}

std::map<unsigned, SamplerChannel*> Sampler::GetSamplerChannels() const {
    return Borrow(channels);
}

void Sampler::RemoveSamplerChannel(SamplerChannel* channel) {
    const auto entry = Find(channels, channel);
    if (entry == channels.end()) return;

    // Listeners are told while the channel still exists. After Delete() the pointer is dangling,
    // so the last notice carries only a number.
    fireChannelToBeRemoved(channel);
    // These counts are kept by channel index. Left behind, they would pass for those of a later
    // channel with the same index.
    lastVoiceCounts.erase(channel->Index());
    lastStreamCounts.erase(channel->Index());
    channel->RemoveAllEngineChangeListeners();
    Delete(channels, entry);
    fireChannelCountChanged(static_cast<int>(channels.size()));
}

void Sampler::RemoveSamplerChannel(unsigned index) {
    // An unknown index turns into null, which is not in the table, so nothing happens.
    RemoveSamplerChannel(GetSamplerChannel(index));
}

void Sampler::RemoveAllSamplerChannels() {
    for (const auto& [index, channel] : GetSamplerChannels()) RemoveSamplerChannel(channel);
}

AudioOutputDevice* Sampler::CreateAudioOutputDevice(const String& driver,
                                                    const std::map<String, String>& parameters) {
    // If the factory throws, the table is unchanged and no listener is told.
    auto* device = AddDevice(audioDevices, AudioOutputDeviceFactory::Create(driver, parameters));
    fireAudioDeviceCountChanged(static_cast<int>(audioDevices.size()));
    return device;
}

std::map<unsigned, AudioOutputDevice*> Sampler::GetAudioOutputDevices() const {
    return Borrow(audioDevices);
}

void Sampler::DestroyAudioOutputDevice(AudioOutputDevice* device) {
    const auto entry = Find(audioDevices, device);
    if (entry == audioDevices.end()) return;
    // Checked before Stop(), so a refused request leaves the device as it was.
    RequireUnused(device, "audio output", channels, &SamplerChannel::GetAudioOutputDevice);

    device->Stop();
    Delete(audioDevices, entry);
    fireAudioDeviceCountChanged(static_cast<int>(audioDevices.size()));
}

void Sampler::DestroyAllAudioOutputDevices() {
    // A device still in use ends the loop with an exception; those with lower indexes are gone by
    // then.
    for (const auto& [index, device] : GetAudioOutputDevices()) DestroyAudioOutputDevice(device);
}

MidiInputDevice* Sampler::CreateMidiInputDevice(const String& driver,
                                                const std::map<String, String>& parameters) {
    auto* device = AddDevice(midiDevices, MidiInputDeviceFactory::Create(driver, parameters, this));
    // The query looks through the channels each time it is called, so it also reflects connections
    // made after the device was created.
    device->SetPortsInUseQuery([this, device] { return PortsInUse(device, channels); });
    fireMidiDeviceCreated(device);
    fireMidiDeviceCountChanged(static_cast<int>(midiDevices.size()));
    return device;
}

std::map<unsigned, MidiInputDevice*> Sampler::GetMidiInputDevices() const {
    return Borrow(midiDevices);
}

void Sampler::DestroyMidiInputDevice(MidiInputDevice* device) {
    const auto entry = Find(midiDevices, device);
    if (entry == midiDevices.end()) return;
    RequireUnused(device, "midi input", channels, &SamplerChannel::GetMidiInputDevice);

    // Comes after the check, so a refused request is not announced, and before StopListen(), so
    // listeners can still use the device.
    fireMidiDeviceToBeDestroyed(device);
    device->StopListen();
    Delete(midiDevices, entry);
    fireMidiDeviceCountChanged(static_cast<int>(midiDevices.size()));
}

void Sampler::DestroyAllMidiInputDevices() {
    // Stops at the first device in use, as its audio counterpart does.
    for (const auto& [index, device] : GetMidiInputDevices()) DestroyMidiInputDevice(device);
}

std::vector<String> Sampler::AvailableAudioOutputDrivers() {
    return AudioOutputDeviceFactory::AvailableDrivers();
}

std::vector<String> Sampler::AvailableMidiInputDrivers() {
    return MidiInputDeviceFactory::AvailableDrivers();
}

std::vector<String> Sampler::AvailableEngineTypes() {
    return EngineFactory::AvailableEngineTypes();
}

bool Sampler::EnableDenormalsAreZeroMode() {
    // Detection runs at each call, before the mode is requested.
    Features::detect();
    return Features::enableDenormalsAreZeroMode();
}

}  // namespace Varnox
