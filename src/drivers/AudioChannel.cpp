/*
 * Gives an audio channel its sample buffer, its name and mix-flag parameters, and the loops that
 * clear, copy and mix samples. A channel owns its buffer, borrows one from the caller, or shares
 * that of another channel. Everything after construction works through `pBuffer` alone, so the
 * three kinds behave alike.
 */
#include "drivers/AudioChannel.h"

#include <algorithm>

#include "common/Thread.h"
#include "common/global_private.h"
#include "drivers/RuntimeParameters.h"

namespace Varnox {
namespace {

constexpr size_t kBufferAlignment = 16;

}  // namespace

class AudioChannel::ParameterName final : public DeviceRuntimeParameterString {
public:
    using DeviceRuntimeParameterString::DeviceRuntimeParameterString;
    String Description() const override { return "Arbitrary name"; }
};

class AudioChannel::ParameterIsMixChannel final : public DeviceRuntimeParameterBool {
public:
    using DeviceRuntimeParameterBool::DeviceRuntimeParameterBool;
    String Description() const override {
        return "Whether real channel or mixed to another channel";
    }
    bool Fix() const override { return true; }
};

// The buffer pointer is read from `ownedBuffer`, so the class must declare `ownedBuffer` before
// `pBuffer`. The deleter has to be the counterpart of the aligned allocation.
AudioChannel::AudioChannel(unsigned channelNr, unsigned bufferSize)
    : ownedBuffer(Thread::allocAlignedMem(kBufferAlignment, bufferSize * sizeof(float)),
                  Thread::freeAlignedMem),
      pBuffer(static_cast<float*>(ownedBuffer.get())),
      uiBufferSize(bufferSize) {
    CreateParameters(channelNr, false);
    Clear();
}

// Only the pointer is kept: the caller's memory must outlive the channel, and its old contents are
// cleared here.
AudioChannel::AudioChannel(unsigned channelNr, float* buffer, unsigned bufferSize)
    : pBuffer(buffer), uiBufferSize(bufferSize) {
    CreateParameters(channelNr, false);
    Clear();
}

// The buffer is not cleared: the audio thread may be rendering into it right now.
AudioChannel::AudioChannel(unsigned channelNr, AudioChannel* destination)
    : pBuffer(destination->pBuffer), uiBufferSize(destination->uiBufferSize) {
    // Sharing the pointer means that whatever is rendered into this channel lands directly in the
    // destination's buffer, which must therefore live at least as long.
    CreateParameters(channelNr, true);
}

AudioChannel::~AudioChannel() = default;

void AudioChannel::CreateParameters(unsigned channelNr, bool isMixChannel) {
    Parameters["NAME"] = std::make_unique<ParameterName>("Channel " + ToString(channelNr));
    Parameters["IS_MIX_CHANNEL"] = std::make_unique<ParameterIsMixChannel>(isMixChannel);
}

void AudioChannel::Clear(unsigned samples) {
    // `samples` is not compared with `uiBufferSize`; staying within the buffer is up to the
    // caller, here and in the two methods below.
    std::fill_n(pBuffer, samples, 0.0f);
}

void AudioChannel::CopyTo(AudioChannel* destination, unsigned samples, float level) const {
    const float* in = pBuffer;
    float* out = destination->pBuffer;
    // Exactly 1.0 needs no multiplication, so the samples are moved unchanged.
    if (level == 1.0f) {
        std::copy_n(in, samples, out);
    } else {
        for (unsigned i = 0; i < samples; ++i) out[i] = in[i] * level;
    }
}

void AudioChannel::MixTo(AudioChannel* destination, unsigned samples, float level) const {
    const float* in = pBuffer;
    float* out = destination->pBuffer;
    if (level == 1.0f) {
        for (unsigned i = 0; i < samples; ++i) out[i] += in[i];
    } else {
        for (unsigned i = 0; i < samples; ++i) out[i] += in[i] * level;
    }
}

}  // namespace Varnox
