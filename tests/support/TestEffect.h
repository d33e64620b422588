/*
 * An effect whose output is a linear function of its input, with buffers of its own and a switch
 * that makes initialization fail. With gain and offset of (2, 0) and (1, 1), an input of 1 becomes
 * 3 in that order and 4 in the other.
 */
#pragma once

#include "common/Exception.h"
#include "drivers/AudioChannel.h"
#include "effects/Effect.h"

namespace Varnox::test {

/// Puts out `gain * input + offset` on each channel that has an input, so that the order of two
/// such effects can be heard.
class TestEffect : public Effect {
public:
    // `samples` must not exceed this, the size of every buffer made here.
    static constexpr unsigned kMaxFrames = 256;

    TestEffect(unsigned inputs, unsigned outputs, float gain, float offset = 0)
        : gain(gain), offset(offset) {
        for (unsigned i = 0; i < inputs; ++i) vInputChannels.push_back(NewChannel(i));
        for (unsigned i = 0; i < outputs; ++i) vOutputChannels.push_back(NewChannel(i));
    }

    void InitEffect(AudioOutputDevice* itsDevice) override {
        // Thrown before `device` is set, which so keeps its former value.
        if (refuses) throw Exception("refused");
        device = itsDevice;
    }

    void RenderAudio(unsigned samples) override {
        for (unsigned i = 0; InputChannel(i) && OutputChannel(i); ++i) {
            for (unsigned frame = 0; frame < samples; ++frame) {
                OutputChannel(i)->Buffer()[frame] =
                    gain * InputChannel(i)->Buffer()[frame] + offset;
            }
        }
    }

    bool refuses = false;
    AudioOutputDevice* device = nullptr;

private:
    static std::unique_ptr<AudioChannel> NewChannel(unsigned number) {
        return std::make_unique<AudioChannel>(number, kMaxFrames);
    }

    float gain;
    float offset;
};

}  // namespace Varnox::test
