// The state text of a plug-in instance.

#include <locale>
#include <optional>
#include <sstream>

#include "ControlLock.h"
#include "Sampler.h"
#include "SamplerChannel.h"
#include "common/global_private.h"
#include "engines/EngineChannel.h"
#include "hostplugins/Plugin.h"
#include "hostplugins/PluginGlobal.h"
#include "network/Solo.h"
#include "network/commands/Values.h"

namespace Varnox {
namespace {

constexpr int kNoInstrument = -1;

struct ChannelState {
    int midiChannel = 0;
    float volume = 0;
    String file;
    int index = kNoInstrument;
    bool solo = false;
    bool mute = false;
};

// Channel 0 at volume 1 with instrument 3 of "/a b.gig", muted but not solo, becomes "0 1 /a
// b.gig" and "3 0 1". The file name ends its line, so it may contain spaces.
std::ostream& operator<<(std::ostream& text, const ChannelState& state) {
    return text << state.midiChannel << ' ' << state.volume << ' ' << state.file << '\n'
                << state.index << ' ' << state.solo << ' ' << state.mute << '\n';
}

// The ignore drops just the one space before the name, so an empty name or one with leading spaces
// comes back unchanged. A field that cannot be read fails the stream, which ends the loop in
// SetState.
std::istream& operator>>(std::istream& text, ChannelState& state) {
    (text >> state.midiChannel >> state.volume).ignore();
    return std::getline(text, state.file) >> state.index >> state.solo >> state.mute;
}

ChannelState StateOf(const SamplerChannel& channel) {
    const EngineChannel& engineChannel = *channel.GetEngineChannel();
    // Only kMuted is saved as a mute; any other mute state is written as 0.
    ChannelState state{.midiChannel = static_cast<int>(channel.GetMidiInputChannel()),
                       .volume = engineChannel.Volume(),
                       .file = engineChannel.InstrumentFileName(),
                       .index = engineChannel.InstrumentIndex(),
                       .solo = engineChannel.GetSolo(),
                       .mute = engineChannel.GetMute() == EngineChannel::kMuted};
    // The rest of such a name would be read as further channels.
    if (state.file.find('\n') != String::npos) {
        state.file.clear();
        state.index = kNoInstrument;
    }
    return state;
}

/// The master volume at the start of the text, if SET VOLUME would take it.
std::optional<double> ReadMasterVolume(std::istream& text) {
    double volume = 0;
    if (!(text >> volume)) return {};
    try {
        return CheckedMasterVolume(volume);
    } catch (const Exception&) {
        return {};
    }
}

void Restore(const ChannelState& state, EngineChannel& engineChannel, const Sampler& sampler) {
    engineChannel.Volume(state.volume);
    if (!state.file.empty() && state.index != kNoInstrument) {
        engineChannel.PrepareLoadInstrument(state.file.c_str(), state.index);
        engineChannel.LoadInstrument();
    }
    // The saved mute is applied after the solo, so it is the last word on this channel.
    if (state.solo) SetSolo(sampler, engineChannel, true);
    if (state.mute) engineChannel.SetMute(EngineChannel::kMuted);
}

}  // namespace

String Plugin::GetState() {
    std::ostringstream text;
    // A host may have set a locale with decimal commas or digit grouping. SetState reads with the
    // classic locale too, so the text means the same everywhere.
    text.imbue(std::locale::classic());

    const ControlLock lock;
    // Floating-point numbers get the stream's default of six significant digits: 0.70710678 is
    // saved as 0.707107.
    text << GLOBAL_VOLUME.load(std::memory_order_relaxed) << '\n';
    for (const SamplerChannel* channel : OwnChannels())
        if (channel->GetEngineChannel()) text << StateOf(*channel);
    return text.str();
}

bool Plugin::SetState(const String& state) {
    std::istringstream text(state);
    text.imbue(std::locale::classic());

    const ControlLock lock;
    // The old channels go before anything is read, so a refused text leaves the instance with
    // none.
    RemoveChannels();
    const std::optional<double> volume = ReadMasterVolume(text);
    if (!volume) return true;
    GLOBAL_VOLUME.store(*volume, std::memory_order_relaxed);
    // The master volume has taken effect by now even if a device is gone; only the channels, which
    // need both devices, are skipped.
    if (!OwnDevices().audio_device || !OwnDevices().midi_device) return true;

    // A channel is added only after both of its lines have been read, so a text cut off in the
    // middle of a channel restores those before it and no half-filled one.
    for (ChannelState channel; text >> channel;) {
        EngineChannel& engineChannel =
            *AddChannel(midi_chan_t(channel.midiChannel))->GetEngineChannel();
        Restore(channel, engineChannel, *global->sampler);
    }
    return true;
}

}  // namespace Varnox
