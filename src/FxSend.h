#pragma once

#include <cstdint>
#include <vector>

#include "common/Relaxed.h"
#include "common/global.h"

namespace Varnox {

class EngineChannel;

/// An extra output of an engine channel, with a level of its own that a MIDI controller can set.
/// It goes to channels of the audio device, or to an effect in one of the device's master chains.
///
/// The audio thread may call the level operations and every getter but Name(). All else runs under
/// the control lock. A setter that throws has changed nothing.
class FxSend {
public:
    /// For EngineChannel::AddFxSend(), before the send is in the channel's list. It starts silent,
    /// routed to the device's last channels.
    FxSend(EngineChannel* engineChannel, uint8_t midiController, String name);

    /// Unique among the sends of one engine channel.
    unsigned Id() const { return id; }

    String Name() const { return name; }
    void SetName(String newName);

    /// Throws above 127. For a caller that has a wider number: narrowed first, 300 would pass
    /// as 44.
    static uint8_t CheckedController(unsigned controller);

    uint8_t MidiController() const { return midiController; }
    void SetMidiController(uint8_t controller);

    float Level() const { return level; }
    void SetLevel(float newLevel);
    /// From a controller value: 127 is full level.
    void SetLevel(uint8_t midiValue);
    void Reset() { SetLevel(0.0f); }

    /// The device channel that an output of the engine channel goes to; -1 if there is no such
    /// output.
    int DestinationChannel(int sourceChannel) const;
    void SetDestinationChannel(int sourceChannel, int deviceChannel);
    /// Fits the routing to a changed number of outputs, with the default for new ones. Only while
    /// the engine does not render.
    void UpdateChannels();

    /// Both are -1 while the send goes to device channels.
    int DestinationMasterEffectChain() const { return masterEffectChain; }
    int DestinationMasterEffect() const { return masterEffect; }
    void SetDestinationMasterEffect(int chain, int effect);

    /// Raised by a change of the level only. The control server polls and clears it.
    bool IsInfoChanged() const { return infoChanged; }
    void SetInfoChanged(bool changed) { infoChanged = changed; }

private:
    EngineChannel* const engineChannel;
    const unsigned id;
    String name;
    Relaxed<uint8_t> midiController;
    Relaxed<float> level = 0.0f;
    std::vector<Relaxed<int>> routing;
    Relaxed<int> masterEffectChain = -1;
    Relaxed<int> masterEffect = -1;
    Relaxed<bool> infoChanged = false;
};

}  // namespace Varnox
