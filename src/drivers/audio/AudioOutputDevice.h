#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "common/SynchronizedConfig.h"
#include "drivers/AudioChannel.h"
#include "drivers/CreationParameters.h"
#include "drivers/Device.h"
#include "drivers/audio/AudioOutputException.h"

namespace Varnox {

class EffectChain;
class Engine;

/// The base of every audio driver's device: its channels, the engines that render into them and
/// the master effect chains. Control threads may change all three while the device renders; such a
/// call may wait for the running cycle, and the cycle never waits for them.
///
/// A driver's destructor must end its render cycles.
class AudioOutputDevice : public Device {
public:
    static constexpr unsigned kMaxChannels = 256;

    class ParameterActive : public ParameterActiveBase {
    public:
        using ParameterActiveBase::ParameterActiveBase;

    protected:
        void OnSetValue(bool active) override;
    };

    /// Once attached, it reports the rate at which the device really runs.
    class ParameterSampleRate : public DeviceCreationParameterInt {
    public:
        using DeviceCreationParameterInt::DeviceCreationParameterInt;
        ParameterSampleRate() { InitWithDefault(); }
        static String Name() { return "SAMPLERATE"; }
        String Description() const override { return "Output sample rate"; }
        bool Fix() const override { return true; }
        optional<int> DefaultAsInt(const ParameterTexts&) const override { return 44100; }

    protected:
        int CurrentValue() const override;
    };

    /// Raising it adds channels. Lowering it only stores the number.
    class ParameterChannels : public DeviceCreationParameterInt {
    public:
        using DeviceCreationParameterInt::DeviceCreationParameterInt;
        ParameterChannels() { InitWithDefault(); }
        static String Name() { return "CHANNELS"; }
        String Description() const override { return "Number of output channels"; }
        optional<int> DefaultAsInt(const ParameterTexts&) const override { return 2; }
        optional<int> RangeMinAsInt(const ParameterTexts&) const override { return 1; }

    protected:
        void OnSetValue(int channels) override;
    };

    ~AudioOutputDevice() override;

    virtual void Play() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Stop() = 0;
    /// The most frames that one cycle is asked for. Engines size their buffers from it.
    virtual unsigned MaxSamplesPerCycle() const = 0;
    virtual unsigned SampleRate() const = 0;

    /// The engine is borrowed. Connecting it twice changes nothing.
    void Connect(Engine* engine);
    /// When this returns, the engine is not being rendered and never will be again.
    void Disconnect(Engine* engine);

    /// Adds channels until there are `count`; none is ever removed. Throws AudioOutputException
    /// above kMaxChannels or when the driver refuses.
    void AcquireChannels(unsigned count);
    /// Any thread.
    unsigned ChannelCount() const { return channelCount.load(std::memory_order_acquire); }
    /// Any thread. Null when there is no such channel.
    AudioChannel* Channel(unsigned index) const {
        return index < ChannelCount() ? Channels[index].get() : nullptr;
    }

    /// The device owns the chain.
    EffectChain* AddMasterEffectChain();
    /// Deletes the chain, but not its effects; the later chains move down by one.
    void RemoveMasterEffectChain(unsigned index);
    /// These two are for an engine inside a render cycle, and for control threads while no other
    /// adds or removes a chain. Null when there is no such chain.
    EffectChain* MasterEffectChain(unsigned index) const;
    unsigned MasterEffectChainCount() const;

    /// Audio thread. One cycle: clears the channels, renders the engines and mixes in the master
    /// effects. Returns the last non-zero result of an engine, or 0.
    int RenderAudio(unsigned samples);
    /// Audio thread. A cycle without the engines. Returns 0.
    int RenderSilence(unsigned samples);

protected:
    explicit AudioOutputDevice(DriverParameters parameters);

    /// The device may be rendering meanwhile. Throws AudioOutputException to refuse.
    virtual std::unique_ptr<AudioChannel> CreateChannel(unsigned channelNr) = 0;

private:
    using EngineSet = std::set<Engine*>;
    using ChainList = std::vector<std::shared_ptr<EffectChain>>;

    int RenderEngines(unsigned samples);
    void MixInChain(EffectChain& chain, unsigned samples);
    void PublishChains(const ChainList& chains);

    /// Serialises the control threads that change channels, engines or chains.
    std::mutex writerMutex;

    /// Never moves, so that the audio thread can read it while it grows.
    std::array<std::unique_ptr<AudioChannel>, kMaxChannels> Channels;
    std::atomic<unsigned> channelCount = 0;

    SynchronizedConfig<EngineSet> Engines;
    SynchronizedConfig<EngineSet>::Reader EnginesReader{Engines};

    /// The two copies own the chains together, so a removed chain dies after the switch.
    SynchronizedConfig<ChainList> vEffectChains;
    SynchronizedConfig<ChainList>::Reader effectChainsReader{vEffectChains};
    /// The copy that was edited last. An engine cannot lock the reader, which its cycle holds
    /// already; but for that very reason the copy is not edited again while the engine reads it.
    std::atomic<const ChainList*> newestChains = nullptr;
};

}  // namespace Varnox
