#pragma once

#include <AudioUnit/ComponentBase.h>

#include <array>
#include <atomic>
#include <vector>

/// An output bus. It always carries two separate channels of floats.
class AUOutputElement {
public:
    static constexpr uint32_t kChannels = 2;

    const AudioStreamBasicDescription& GetStreamFormat() const { return format; }
    /// Only the sample rate may differ from the format that the bus starts with.
    OSStatus SetStreamFormat(const AudioStreamBasicDescription& wanted);

    /// Only inside a render call: the host's buffers, checked to be complete and long enough.
    const AudioBufferList& GetBufferList() const { return *buffers; }
    OSStatus SetBufferList(const AudioBufferList* list, uint32_t frames);

private:
    AudioStreamBasicDescription format{
        .mSampleRate = 44100,
        .mFormatID = kAudioFormatLinearPCM,
        .mFormatFlags =
            kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
        .mBytesPerPacket = sizeof(float),
        .mFramesPerPacket = 1,
        .mBytesPerFrame = sizeof(float),
        .mChannelsPerFrame = kChannels,
        .mBitsPerChannel = 32,
    };
    const AudioBufferList* buffers = nullptr;
};

/// An audio unit: its properties, its buses, and the checks that stand between the host and
/// `Render`.
class AUBase : public ComponentBase {
public:
    /// `identity` names the kind of unit; only class info of the same kind is taken back.
    AUBase(const AudioUnitClassInfo& identity, uint32_t inputs, uint32_t outputs, uint32_t groups,
           uint32_t parts)
        : classInfo(identity), elementCounts{1, inputs, outputs, groups, parts} {}

    void PostConstructor() override;
    OSStatus Dispatch(ComponentParameters& call) override;

protected:
    /// The unit stays uninitialised when this fails or throws.
    virtual OSStatus Initialize() { return noErr; }
    /// Only while initialised, and for at most `GetMaxFramesPerSlice` frames.
    virtual OSStatus Render(uint32_t& actionFlags, const AudioTimeStamp& time, uint32_t frames) = 0;
    virtual bool StreamFormatWritable(uint32_t scope, uint32_t element) = 0;

    /// Any thread.
    bool IsInitialized() const { return initialized.load(std::memory_order_acquire); }
    uint32_t GetMaxFramesPerSlice() const { return maxFramesPerSlice; }
    AUOutputElement* GetOutput(uint32_t bus) { return &outputs[bus]; }

private:
    OSStatus DoInitialize();
    OSStatus DoRender(AudioUnitRenderCall& call);
    OSStatus GetProperty(AudioUnitPropertyCall& call);
    OSStatus SetProperty(const AudioUnitPropertyCall& call);
    OSStatus CheckAddress(const AudioUnitPropertyCall& call) const;
    OSStatus SetMaxFramesPerSlice(uint32_t frames);
    OSStatus RestoreState(const AudioUnitClassInfo& saved);

    AudioUnitClassInfo classInfo;
    const std::array<uint32_t, kAudioUnitScope_Part + 1> elementCounts;  ///< By scope.
    std::vector<AUOutputElement> outputs;
    uint32_t maxFramesPerSlice = 1156;
    std::atomic<bool> initialized = false;
};
