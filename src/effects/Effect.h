#pragma once

#include <memory>
#include <vector>

namespace Varnox {

class AudioChannel;
class AudioOutputDevice;

/// An audio processor that can be put into an EffectChain. The sampler brings none of its own.
class Effect {
public:
    Effect();
    virtual ~Effect();

    /// Audio thread. Processes `samples` frames from the input into the output channels.
    virtual void RenderAudio(unsigned samples) = 0;

    /// Called when the effect joins a chain of `device`. May throw to refuse.
    virtual void InitEffect(AudioOutputDevice* device);

    unsigned InputChannelCount() const { return vInputChannels.size(); }
    unsigned OutputChannelCount() const { return vOutputChannels.size(); }
    /// Null past the end.
    AudioChannel* InputChannel(unsigned index) const;
    AudioChannel* OutputChannel(unsigned index) const;

protected:
    /// An effect fills both lists, at the latest in InitEffect().
    std::vector<std::unique_ptr<AudioChannel>> vInputChannels;
    std::vector<std::unique_ptr<AudioChannel>> vOutputChannels;
};

}  // namespace Varnox
