#pragma once

#include <memory>

#include "drivers/DeviceParameter.h"

namespace Varnox {

/// One channel of a device or an effect: a float sample for each frame of the current cycle.
///
/// The buffer belongs to the audio thread and the parameters to control threads. Nothing checks
/// `samples` against the length of a buffer.
class AudioChannel {
public:
    /// With a silent, 16-byte aligned buffer of its own.
    AudioChannel(unsigned channelNr, unsigned bufferSize);
    /// Over somebody else's buffer, which is cleared. It may be null if the size is 0.
    AudioChannel(unsigned channelNr, float* buffer, unsigned bufferSize);
    /// A mix channel: what is written to it lands in `destination`, which must outlive its use.
    AudioChannel(unsigned channelNr, AudioChannel* destination);
    virtual ~AudioChannel();

    float* Buffer() const { return pBuffer; }
    /// Borrows `buffer`. The size that Clear() assumes stays as it is.
    void SetBuffer(float* buffer) { pBuffer = buffer; }

    void Clear() { Clear(uiBufferSize); }
    void Clear(unsigned samples);

    /// The two buffers must not overlap.
    void CopyTo(AudioChannel* destination, unsigned samples, float level = 1.0f) const;
    void MixTo(AudioChannel* destination, unsigned samples, float level = 1.0f) const;

    /// "NAME" and "IS_MIX_CHANNEL".
    std::map<String, DeviceRuntimeParameter*> ChannelParameters() const {
        return BorrowParameters(Parameters);
    }

private:
    class ParameterName;
    class ParameterIsMixChannel;

    void CreateParameters(unsigned channelNr, bool isMixChannel);

    std::unique_ptr<void, void (*)(void*)> ownedBuffer{nullptr, nullptr};
    float* pBuffer;
    unsigned uiBufferSize;
    OwnedParameters<DeviceRuntimeParameter> Parameters;
};

}  // namespace Varnox
